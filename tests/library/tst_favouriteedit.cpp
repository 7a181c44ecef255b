/*
 * Tests removing, exporting and importing kept favourites in the favourites file, inside a fresh
 * temporary folder for each test. Rows write raw bytes, including a GB18030 line that is not valid
 * UTF-8, and compare the file byte for byte afterwards, so any re-encoding or line-end change
 * shows. Removal gets the hits as the list showed them, each a line index and parsed row read
 * through shown(). Failure rows use DiskFault or FileSizeLimit to make the write fail, then check
 * the old bytes survive and the reason carries the expected prefix.
 */
#include "library/favouriteedit.h"
#include "library/favourites.h"

#include "diskfault.h"
#include "filebytes.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

// Encodes text in GB18030 to build legacy lines; initTestCase checks that the codec exists.
QByteArray gb18030(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

// A kept line in the older Chinese code page, not valid UTF-8.
const QByteArray kLegacyLine = gb18030(u"西游记--动作--2020--http://zy0.example/v/1.html"_s);

} // namespace

class TestFavouriteEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void remove_data();
    void remove();
    void removeChangedFile_data();
    void removeChangedFile();
    void removeFailures_data();
    void removeFailures();
    void removeWhileLocked();

    void exportKept();
    void exportNothingKept();
    void importWithDuplicates();
    void importCreatesFile();
    void importLineEnds_data();
    void importLineEnds();
    void importFailures_data();
    void importFailures();

private:
    QString folder() const { return m_dir->path(); }
    QString file() const { return favourites::filePath(folder()); }
    // The kept hits as the favourites list shows them.
    QList<favourites::KeptHit> shown(const QList<qsizetype> &lines) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFavouriteEdit::initTestCase()
{
    QVERIFY(QStringEncoder("GB18030").isValid());
    // Checks that, read as UTF-8, the legacy bytes lose the Chinese name, so the GB18030 rows
    // really test another encoding.
    QVERIFY(!QString::fromUtf8(kLegacyLine).contains(u"西游记"_s));
}

void TestFavouriteEdit::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFavouriteEdit::cleanup()
{
    // Gives the owner full rights again, so a folder made read-only by a fault can still be
    // deleted by QTemporaryDir.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QList<favourites::KeptHit> TestFavouriteEdit::shown(const QList<qsizetype> &lines) const
{
    const auto rows = favourites::readFavourites(folder());
    QList<favourites::KeptHit> hits;
    for (const qsizetype line : lines)
        hits.append({line, rows ? rows->value(line) : ResultRow{}});
    return hits;
}

void TestFavouriteEdit::remove_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<qsizetype>>("lines");
    QTest::addColumn<QByteArray>("after");

    const QByteArray a = "a--b--c--http://zy1.example/a\r\n";
    const QByteArray b = "红楼梦--剧情--2023--http://zy2.example/b\r\n"_ba;
    const QByteArray legacy = kLegacyLine + "\r\n";
    // Lines end in CR LF; removing index 1 of a, b, legacy leaves a and legacy with their bytes
    // unchanged.
    QTest::newRow("middle line") << a + b + legacy << QList<qsizetype>{1} << a + legacy;
    QTest::newRow("around a GB18030 line") << a + legacy + b << QList<qsizetype>{0, 2} << legacy;
    QTest::newRow("the GB18030 line itself") << a + legacy + b << QList<qsizetype>{1} << a + b;
    QTest::newRow("all lines") << a + b << QList<qsizetype>{1, 0} << QByteArray();
    // A repeated index removes its line once; remove() counts distinct indices for this.
    QTest::newRow("same line twice") << a + b << QList<qsizetype>{0, 0} << b;
    // The same bytes sit at 0 and 2, and only index 2 goes, so a hit is matched by index and not
    // by content alone.
    QTest::newRow("duplicate lines: only the chosen one") << a + b + a << QList<qsizetype>{2} << a + b;
    QTest::newRow("byte-order mark stays") << "\xEF\xBB\xBF"_ba + a + b << QList<qsizetype>{0} << "\xEF\xBB\xBF"_ba + b;
    // A last line with no line end keeps it that way.
    QTest::newRow("last line left open") << a + "x--y--z--w" << QList<qsizetype>{0} << "x--y--z--w"_ba;
    QTest::newRow("open last line removed") << a + b + "x--y--z--w" << QList<qsizetype>{2} << a + b;
    // The row expects b at index 2; removing it leaves the earlier lone CR and LF bytes exactly as
    // they were.
    QTest::newRow("lone CR and LF inside a line keep their bytes")
        << "p--q--r--s\rn--l\nf--g--h\r\n"_ba + b << QList<qsizetype>{2} << "p--q--r--s\rn--l\nf--g--h\r\n"_ba;
    // An empty line counts as a line and is kept.
    QTest::newRow("empty lines stay") << a + "\r\n" + b << QList<qsizetype>{0} << "\r\n"_ba + b;
    QTest::newRow("name holding --") << "a--x--b--c--d\r\n"_ba + b << QList<qsizetype>{0} << b;
}

// Removing kept hits keeps every other line byte for byte.
void TestFavouriteEdit::remove()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<qsizetype>, lines);
    QFETCH(QByteArray, after);

    QVERIFY(writeBytes(file(), before));
    const Expected<qsizetype> removed = favourites::removeKept(folder(), shown(lines));
    QVERIFY2(removed, qPrintable(removed ? QString() : removed.error().reason));
    // The count reported equals the number of distinct indices asked for.
    QCOMPARE(removed.value(), QSet<qsizetype>(lines.cbegin(), lines.cend()).size());
    QCOMPARE(readBytes(file()), after);
    QVERIFY(!QFile::exists(file() + u".lock"_s));
    // Only the favourites file remains: no lock, temporary or backup file is left.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"histoy.dat"_s});
}

void TestFavouriteEdit::removeChangedFile_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("line changed") << u"changed"_s;
    QTest::newRow("line gone") << u"gone"_s;
    QTest::newRow("file gone") << u"file gone"_s;
}

// When the file changed after it was shown, nothing is removed.
void TestFavouriteEdit::removeChangedFile()
{
    QFETCH(QString, change);

    QVERIFY(writeBytes(file(), "a--b--c--d\r\ne--f--g--h\r\n"));
    // The hits are taken before the file changes, as in a list opened earlier.
    const QList<favourites::KeptHit> hits = shown({1});
    QByteArray now = "a--b--c--d\r\ne--f--g--NEW\r\n";
    if (change == u"gone")
        now = "a--b--c--d\r\n";
    if (change == u"file gone") {
        QVERIFY(QFile::remove(file()));
        now.clear();
    } else {
        QVERIFY(writeBytes(file(), now));
    }
    const Expected<qsizetype> removed = favourites::removeKept(folder(), hits);
    QVERIFY(!removed);
    // Whether the line was edited, dropped or the file deleted, the same message comes back and
    // the file stays as it now is.
    QCOMPARE(removed.error().reason, u"无法从收藏夹删除：收藏夹文件已被改动，请重新打开收藏夹"_s);
    QCOMPARE(readBytes(file()), now);
}

void TestFavouriteEdit::removeFailures_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("cause");

    QTest::newRow("read-only file") << u"marked file"_s << u"文件是只读的"_s;
    QTest::newRow("read-only folder") << u"read-only folder"_s << QString();
    QTest::newRow("disk fills up") << u"size limit"_s << QString();
}

// A failed rewrite leaves the file whole (the GB18030 line too) and says so.
void TestFavouriteEdit::removeFailures()
{
    QFETCH(QString, place);
    QFETCH(QString, cause);

    const QByteArray old =
        "a--b--c--d\r\n"_ba + kLegacyLine + "\r\n" + "红楼梦--剧情--2023--http://zy2.example/b\r\n"_ba;
    QVERIFY(writeBytes(file(), old));
    const QList<favourites::KeptHit> hits = shown({0});
    // DiskFault arranges the failure named by place; when the system cannot produce it the row is
    // skipped.
    DiskFault fault(place, file(), old, 8);
    QVERIFY2(fault.isSetUp(), fault.error());
    if (fault.skipReason())
        QSKIP(fault.skipReason());
    if (place == u"marked file")
        QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup));

    const Expected<qsizetype> removed = favourites::removeKept(folder(), hits);
    // The fault is undone before the file is read back.
    fault.end();
    QVERIFY(!removed);
    const QString reason = removed.error().reason;
    QVERIFY2(reason.startsWith(u"无法从收藏夹删除："_s), qPrintable(reason));
    // The reason must name a cause after the colon, not stop at the prefix.
    QVERIFY2(!reason.endsWith(u"："_s), qPrintable(reason));
    if (!cause.isEmpty())
        QVERIFY2(reason.endsWith(cause), qPrintable(reason));
    QCOMPARE(readBytes(file()), old);
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"histoy.dat"_s});
}

// Another window writing the favourites holds the lock: nothing is written.
void TestFavouriteEdit::removeWhileLocked()
{
    const QByteArray old = "a--b--c--d\r\ne--f--g--h\r\n";
    QVERIFY(writeBytes(file(), old));
    QLockFile other(file() + u".lock"_s);
    // tryLock(0) takes the lock without waiting, standing in for another window that is writing.
    QVERIFY(other.tryLock(0));
    const Expected<qsizetype> removed = favourites::removeKept(folder(), shown({0}));
    QVERIFY(!removed);
    QCOMPARE(removed.error().reason, u"无法从收藏夹删除：另一个程序正在写入收藏夹，请稍后再试"_s);
    QCOMPARE(readBytes(file()), old);
    other.unlock();
    // Once the lock is released, the same removal goes through.
    QVERIFY(favourites::removeKept(folder(), shown({0})));
    QCOMPARE(readBytes(file()), "e--f--g--h\r\n"_ba);
}

void TestFavouriteEdit::exportKept()
{
    // A byte-order mark, a GB18030 line, an empty line and an open last line.
    const QByteArray kept = "\xEF\xBB\xBF"
                            "a--b--c--d\r\n"_ba
                            + kLegacyLine + "\r\n\r\n" + "e--f--g--h";
    QVERIFY(writeBytes(file(), kept));
    const QString target = folder() + u"/备份.txt"_s;
    // An existing target is overwritten.
    QVERIFY(writeBytes(target, "old"));
    const Expected<qsizetype> exported = favourites::exportKept(folder(), target);
    QVERIFY2(exported, qPrintable(exported ? QString() : exported.error().reason));
    // Three records: the mark and the empty line are left out, and every line, the last included,
    // ends in CR LF.
    QCOMPARE(exported.value(), 3);
    QCOMPARE(readBytes(target), "a--b--c--d\r\n"_ba + kLegacyLine + "\r\n" + "e--f--g--h\r\n");
    QCOMPARE(readBytes(file()), kept);

    const Expected<qsizetype> failed = favourites::exportKept(folder(), folder() + u"/no/such/folder/x.txt"_s);
    QVERIFY(!failed);
    QVERIFY2(failed.error().reason.startsWith(u"无法导出收藏夹："_s), qPrintable(failed.error().reason));
}

void TestFavouriteEdit::exportNothingKept()
{
    const QString target = folder() + u"/out.txt"_s;
    const Expected<qsizetype> exported = favourites::exportKept(folder(), target);
    QVERIFY(!exported);
    // With no favourites file the export fails with the empty-list message and creates no target.
    QCOMPARE(exported.error().reason, u"无法导出收藏夹：您的收藏夹是空的!"_s);
    QVERIFY(!QFile::exists(target));
}

// An import adds only the lines not kept yet, in the file's order, and says
// how many it added.
void TestFavouriteEdit::importWithDuplicates()
{
    const QByteArray kept = "a--b--c--d\r\n红楼梦--剧情--2023--http://zy2.example/b\r\n"_ba + kLegacyLine + "\r\n";
    QVERIFY(writeBytes(file(), kept));
    const QString source = folder() + u"/import.txt"_s;
    QVERIFY(writeBytes(source,
                       "\xEF\xBB\xBF"
                       "a--b--c--d\r\n"                                                      // kept
                       "new1--x--y--http://zy3.example/1\r\n"                                // new
                       "new2--x--y--http://zy3.example/2\r\n"_ba                             // new
                           + gb18030(u"红楼梦--剧情--2023--http://zy2.example/b"_s) + "\r\n" // kept, in GB18030
                           + "西游记--动作--2020--http://zy0.example/v/1.html\r\n"_ba        // kept as the GB18030 line
                           + "\r\n"                                                          // empty
                           + "not a record line\r\n"                                         // not a record
                           + "new2--x--y--http://zy3.example/2\r\n"                          // twice in the file
                           + gb18030(u"三国演义--历史--2010--http://zy1.example/3"_s)));     // new, GB18030, open
    const Expected<favourites::ImportCount> imported = favourites::importKept(folder(), source);
    QVERIFY2(imported, qPrintable(imported ? QString() : imported.error().reason));
    // Added 3: new1, new2 and 三国演义. Already kept 4: a; 红楼梦 in GB18030; 西游记 in UTF-8, which matches
    // the kept GB18030 line; and new2's second copy. Not records 2: the empty line and "not a
    // record line". Lines are therefore compared by their decoded text.
    QCOMPARE(imported.value().added, 3);
    QCOMPARE(imported.value().alreadyKept, 4);
    QCOMPARE(imported.value().notRecords, 2);
    // Kept lines keep their bytes; new lines are appended in UTF-8 with CR LF, including the one
    // that arrived as GB18030 without a line end.
    QCOMPARE(readBytes(file()), kept
                                    + "new1--x--y--http://zy3.example/1\r\nnew2--x--y--http://zy3.example/2\r\n"
                                      "三国演义--历史--2010--http://zy1.example/3\r\n"_ba);

    // A second import of the same file adds nothing and writes nothing.
    const QByteArray now = readBytes(file());
    const Expected<favourites::ImportCount> again = favourites::importKept(folder(), source);
    QVERIFY(again);
    QCOMPARE(again.value().added, 0);
    // When there is nothing to add, the file's bytes stay unchanged.
    QCOMPARE(readBytes(file()), now);
}

void TestFavouriteEdit::importCreatesFile()
{
    const QString source = folder() + u"/import.txt"_s;
    // A missing favourites file is created; the duplicate in the source counts as already kept.
    QVERIFY(writeBytes(source, "a--b--c--d\r\na--b--c--d\r\n"));
    const Expected<favourites::ImportCount> imported = favourites::importKept(folder(), source);
    QVERIFY(imported);
    QCOMPARE(imported.value().added, 1);
    QCOMPARE(imported.value().alreadyKept, 1);
    QCOMPARE(readBytes(file()), "a--b--c--d\r\n"_ba);

    // A kept file whose last line is open gets its line end before the new lines.
    QVERIFY(writeBytes(file(), "x--y--z--w"));
    QVERIFY(favourites::importKept(folder(), source));
    // The open last line gets CR LF before the new line is appended.
    QCOMPARE(readBytes(file()), "x--y--z--w\r\na--b--c--d\r\n"_ba);
}

// Files written on other systems end their lines in LF or CR alone; the
// favourites file stays CR LF.
void TestFavouriteEdit::importLineEnds_data()
{
    QTest::addColumn<QByteArray>("incoming");

    QTest::newRow("CR LF") << "a--b--c--1\r\n西游记--动作--2020--http://x.example/2\r\n"_ba;
    QTest::newRow("LF") << "a--b--c--1\n西游记--动作--2020--http://x.example/2\n"_ba;
    QTest::newRow("CR") << "a--b--c--1\r西游记--动作--2020--http://x.example/2\r"_ba;
    QTest::newRow("mixed, last line open") << "a--b--c--1\n\r\n西游记--动作--2020--http://x.example/2"_ba;
    QTest::newRow("LF after a byte-order mark") << "\xEF\xBB\xBF"
                                                   "a--b--c--1\n西游记--动作--2020--http://x.example/2\n"_ba;
}

void TestFavouriteEdit::importLineEnds()
{
    QFETCH(QByteArray, incoming);
    const QString source = folder() + u"/import.txt"_s;
    QVERIFY(writeBytes(source, incoming));
    const Expected<favourites::ImportCount> imported = favourites::importKept(folder(), source);
    QVERIFY2(imported, qPrintable(imported ? QString() : imported.error().reason));
    QCOMPARE(imported.value().added, 2);
    // Whatever the line ends in the source, the file gets CR LF lines, and a byte-order mark is
    // not copied in.
    QCOMPARE(readBytes(file()), "a--b--c--1\r\n西游记--动作--2020--http://x.example/2\r\n"_ba);
}

void TestFavouriteEdit::importFailures_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("reason");

    // The message names the source file and the size limit.
    QTest::newRow("file over 8 MB") << u"too big"_s << u"无法导入收藏夹：文件 import.txt 大于 8 MB"_s;

    QTest::newRow("missing source") << u"missing"_s << u"无法导入收藏夹：文件 import.txt 不存在"_s;
    QTest::newRow("read-only favourites") << u"read-only file"_s << u"无法导入收藏夹：文件是只读的"_s;
    QTest::newRow("disk fills up") << u"size limit"_s << QString();
}

void TestFavouriteEdit::importFailures()
{
    QFETCH(QString, place);
    QFETCH(QString, reason);

    const QByteArray old = "a--b--c--d\r\n"_ba + kLegacyLine + "\r\n";
    QVERIFY(writeBytes(file(), old));
    const QString source = folder() + u"/import.txt"_s;
    if (place != u"missing")
        QVERIFY(writeBytes(source, "n--e--w--1\r\nn--e--w--2\r\n"));
    if (place == u"too big") {
        // Record lines up to one byte past the limit.
        QByteArray lines;
        // Appends whole lines until the size first passes kMaxImportBytes, so the file ends a few
        // bytes over the limit.
        for (int i = 0; lines.size() <= favourites::kMaxImportBytes; ++i)
            lines += "n--e--w--" + QByteArray::number(i) + "\r\n";
        QVERIFY(writeBytes(source, lines));
    }
    std::unique_ptr<FileSizeLimit> limit;
    if (place == u"read-only file") {
        QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner));
    } else if (place == u"size limit") {
        // Caps files at 4 bytes past the old content, so appending the two new lines fails part
        // way.
        limit = std::make_unique<FileSizeLimit>(old.size() + 4);
        QVERIFY(limit->isActive());
    }
    const Expected<favourites::ImportCount> imported = favourites::importKept(folder(), source);
    // The limit is dropped before the file is read back.
    limit.reset();
    QVERIFY(!imported);
    if (!reason.isEmpty())
        QCOMPARE(imported.error().reason, reason);
    else
        QVERIFY2(imported.error().reason.startsWith(u"无法导入收藏夹："_s), qPrintable(imported.error().reason));
    // A failed import leaves the favourites file untouched, byte for byte.
    QCOMPARE(readBytes(file()), old);
}

QTEST_GUILESS_MAIN(TestFavouriteEdit)
#include "tst_favouriteedit.moc"
