/*
 * Tests the favourites store, which keeps one hit per line in a single file inside the program
 * folder. `addRecord` turns a record into its stored form and skips it if an equal line is already
 * kept. Otherwise it appends the line with a CRLF while holding a lock file. `readFavourites`
 * turns each kept line back into a `ResultRow`. The tests check duplicate detection, how line
 * breaks and dashes are stored, failures that must leave earlier lines whole, and two running
 * copies sharing the file through `FavouritesLock`.
 */
#include "library/favourites.h"

#include "diskfault.h"
#include "filebytes.h"
#include "filesizelimit.h"
#include "resultrowstring.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

using testfiles::readBytes;
using testfiles::writeBytes;

// Fills the `ResultRow` fields in declaration order: name, category, update time, link. Expected
// rows in these tests are built this way.
ResultRow row(const QString &name, const QString &category, const QString &updateTime, const QString &link)
{
    return ResultRow{name, category, updateTime, link};
}

// A text as it shows: the invisible joiner that keeps two dashes apart is
// not seen.
QString shown(QString text)
{
    // Removes every U+2060 in the copy, so a column read back can be compared with the text that
    // was kept.
    return text.remove(QChar(0x2060));
}

} // namespace

class TestFavourites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. Replacing `m_dir` deletes the previous
    // temporary folder, so no test sees another's file.
    void init();

    void firstAddCreatesFile();
    void sameHitTwiceWritesOnce();
    void emptyRecordWritesNothing();
    void recordWithLineBreaks_data();
    void recordWithLineBreaks();
    void duplicateOfLegacyLine();
    void addAfterOpenLastLine_data();
    void addAfterOpenLastLine();
    void addFailures_data();
    void addFailures();

    void emptyFavourites_data();
    void emptyFavourites();
    void showsLinesInFileOrder();
    void rowFromRecordLine_data();
    void rowFromRecordLine();
    void dashesReadBack_data();
    void dashesReadBack();
    void oddLinesAreShown();
    void hugeFile();

    void otherCopyAddsSameLineWhileWaiting();
    void failedAddKeepsOtherCopysLine();
    void lockHeldElsewhereFails();

private:
    QString folder() const { return m_dir->path(); }
    // The favourites file path for the current temporary folder, taken from the library rather
    // than written out here.
    QString file() const { return favourites::filePath(m_dir->path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFavourites::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFavourites::firstAddCreatesFile()
{
    // The file sits directly in the program folder under the name histoy.dat.
    QCOMPARE(file(), folder() + u"/histoy.dat"_s);
    const favourites::AddResult result =
        favourites::addRecord(folder(), u"片名--动作片--2024-05-01--http://a.example/1"_s);
    QCOMPARE(result.outcome, favourites::AddOutcome::Added);
    QVERIFY(result.error.isEmpty());
    // Lines are UTF-8 with no byte-order mark and end in CRLF.
    QCOMPARE(readBytes(file()), u"片名--动作片--2024-05-01--http://a.example/1\r\n"_s.toUtf8());
}

void TestFavourites::sameHitTwiceWritesOnce()
{
    const QString first = u"a--b--c--d"_s;
    const QString second = u"a--b--c2--d"_s; // a newer update time is another hit
    QCOMPARE(favourites::addRecord(folder(), first).outcome, favourites::AddOutcome::Added);
    QCOMPARE(favourites::addRecord(folder(), second).outcome, favourites::AddOutcome::Added);
    // A record equal to any kept line yields `Nothing` and writes no bytes, whichever line it
    // matches.
    QCOMPARE(favourites::addRecord(folder(), first).outcome, favourites::AddOutcome::Nothing);
    QCOMPARE(favourites::addRecord(folder(), second).outcome, favourites::AddOutcome::Nothing);
    QCOMPARE(readBytes(file()), QByteArray("a--b--c--d\r\na--b--c2--d\r\n"));
}

void TestFavourites::emptyRecordWritesNothing()
{
    // An empty record is rejected before the file is touched, so the file is not even created.
    QCOMPARE(favourites::addRecord(folder(), QString()).outcome, favourites::AddOutcome::Nothing);
    QVERIFY(!QFileInfo::exists(file()));
}

void TestFavourites::recordWithLineBreaks_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("stored");

    // Each CR and each LF becomes one space, so CRLF becomes two spaces and the record keeps its
    // length.
    QTest::newRow("CR LF in the name") << u"上\r\n下--b--c--d"_s << u"上  下--b--c--d"_s;
    QTest::newRow("lone LF in the category") << u"a--b\nb--c--d"_s << u"a--b b--c--d"_s;
    QTest::newRow("lone CR at the end") << u"a--b--c--d\r"_s << u"a--b--c--d "_s;
    QTest::newRow("no line break") << u"a--b--c--d"_s << u"a--b--c--d"_s;
}

// A line break inside a column never splits the record into two lines, and
// the record is recognised in that form the next time.
void TestFavourites::recordWithLineBreaks()
{
    QFETCH(QString, record);
    QFETCH(QString, stored);
    QCOMPARE(favourites::storedForm(record), stored);
    QCOMPARE(favourites::addRecord(folder(), record).outcome, favourites::AddOutcome::Added);
    QCOMPARE(favourites::addRecord(folder(), record).outcome, favourites::AddOutcome::Nothing);
    // Duplicates are compared in stored form, so the raw record and its stored form match the same
    // line.
    QCOMPARE(favourites::addRecord(folder(), stored).outcome, favourites::AddOutcome::Nothing);
    QCOMPARE(readBytes(file()), stored.toUtf8() + "\r\n");
    const auto rows = favourites::readFavourites(folder());
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->first().recordLine(), stored);
}

// A line kept by the older edition in GB18030 is the same hit.
void TestFavourites::duplicateOfLegacyLine()
{
    // GB18030 bytes for the same hit. The reader has to decode them for the duplicate check to
    // match the UTF-8 record.
    const QByteArray legacy = QByteArray("\xB5\xE7\xD3\xB0--\xB6\xAF\xD7\xF7\xC6\xAC--2020--http://a.example/1\r\n");
    QVERIFY(writeBytes(file(), legacy));
    QCOMPARE(favourites::addRecord(folder(), u"电影--动作片--2020--http://a.example/1"_s).outcome,
             favourites::AddOutcome::Nothing);
    // Because the hit is recognised, nothing is appended and the legacy bytes stay exactly as they
    // were.
    QCOMPARE(readBytes(file()), legacy);
}

void TestFavourites::addAfterOpenLastLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // A CRLF is inserted first so the new record does not join the unterminated last line.
    QTest::newRow("no line end after the last line")
        << QByteArray("x--y--z--w") << QByteArray("x--y--z--w\r\nnew--b--c--d\r\n");
    // A lone LF is not taken as a line end here. A full CRLF is added, which leaves an empty line
    // before the new one.
    QTest::newRow("LF after the last line")
        << QByteArray("x--y--z--w\n") << QByteArray("x--y--z--w\n\r\nnew--b--c--d\r\n");
    // After a trailing lone CR nothing is inserted; the new record follows the CR directly.
    QTest::newRow("lone CR after the last line")
        << QByteArray("x--y--z--w\r") << QByteArray("x--y--z--w\rnew--b--c--d\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray("new--b--c--d\r\n");
    // A file holding only a byte-order mark counts as empty: the mark is kept and no line break is
    // inserted before the record.
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF")
                                           << QByteArray("\xEF\xBB\xBF"
                                                         "new--b--c--d\r\n");
}

// The new record always starts a line of its own; the last kept line stays whole.
void TestFavourites::addAfterOpenLastLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QVERIFY(writeBytes(file(), before));
    QCOMPARE(favourites::addRecord(folder(), u"new--b--c--d"_s).outcome, favourites::AddOutcome::Added);
    QCOMPARE(readBytes(file()), after);
    const auto rows = favourites::readFavourites(folder());
    QVERIFY(rows);
    // The record must come back as its own last row, whatever ended the earlier line.
    QCOMPARE(rows->last(), row(u"new"_s, u"b"_s, u"c"_s, u"d"_s));
}

void TestFavourites::addFailures_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("cause");

    // An empty cause means only the fixed prefix and some following text are checked.
    QTest::newRow("folder named histoy.dat") << u"folder"_s << u"同名的文件夹已存在"_s;
    QTest::newRow("read-only file") << u"read-only file"_s << u"文件是只读的"_s;
    QTest::newRow("read-only program folder") << u"read-only folder"_s << QString();
    // Only the mode bits say read-only here: root could write, but a file or
    // folder the user marked read-only is left alone by everybody.
    QTest::newRow("file marked read-only") << u"marked file"_s << u"文件是只读的"_s;
    QTest::newRow("program folder marked read-only") << u"marked folder"_s << u"是只读的"_s;
    QTest::newRow("program folder nobody can write") << u"proc"_s << QString();
    QTest::newRow("symlink to /dev/full") << u"dev full"_s << u"这不是一个普通文件"_s;
    QTest::newRow("disk fills up during the write") << u"size limit"_s << QString();
}

// A failed add says what failed, and the file keeps every earlier line whole.
void TestFavourites::addFailures()
{
    QFETCH(QString, place);
    QFETCH(QString, cause);

    const QByteArray old = "a--b--c--d\r\ne--f--g--h\r\n";
    QString programFolder = folder();
    QVERIFY(writeBytes(file(), old));
    // With no file present, the add has to create one in a folder that forbids it.
    if (place == u"read-only folder")
        QVERIFY(QFile::remove(file()));
    // `DiskFault` sets up the fault named by `place` against the file, given the old bytes and a
    // size of three bytes past them. It reports a skip reason when the fault cannot be arranged
    // here.
    DiskFault fault(place, file(), old, old.size() + 3);
    QVERIFY2(fault.isSetUp(), fault.error());
    if (fault.skipReason())
        QSKIP(fault.skipReason());
    // The path whose bytes must still equal `old` after the failed add.
    const QString guarded = fault.guarded();

    if (place == u"marked file") {
        QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (place == u"marked folder") {
        QVERIFY(QFile::remove(file()));
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (place == u"proc") {
        // The add is aimed at `/proc/self`, where the file cannot be written at all.
        programFolder = u"/proc/self"_s;
    }

    const favourites::AddResult result = favourites::addRecord(programFolder, u"new--record--x--http://a.example/"_s);
    // The fault is ended before the folder is listed and its mode restored, so that cleanup can
    // remove everything.
    fault.end();
    const QStringList leftInFolder = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Restores write access so the temporary folder can be deleted when `m_dir` is replaced or
    // destroyed.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(result.outcome, favourites::AddOutcome::Failed);
    QVERIFY2(result.error.startsWith(u"无法写入收藏夹文件 histoy.dat："_s), qPrintable(result.error));
    // Some cause text must follow the prefix. A bare prefix fails this check.
    QVERIFY2(result.error.size() > u"无法写入收藏夹文件 histoy.dat："_s.size(), qPrintable(result.error));
    if (!cause.isEmpty())
        QVERIFY2(result.error.endsWith(cause), qPrintable(result.error));
    // For an unwritable folder no file, partial file or lock file may be left behind.
    if (place == u"read-only folder" || place == u"marked folder")
        QVERIFY2(leftInFolder.isEmpty(), qPrintable(leftInFolder.join(u' ')));
    else if (place != u"dev full" && place != u"proc")
        QCOMPARE(readBytes(guarded), old);
    // The failed add must not have replaced `/dev/full` through the symlink.
    QVERIFY(!QFileInfo(u"/dev/full"_s).isFile());
}

// Each of these cases must make `readFavourites` return an empty result, not a list.
void TestFavourites::emptyFavourites_data()
{
    QTest::addColumn<QString>("place");

    QTest::newRow("no file") << u"none"_s;
    QTest::newRow("empty file") << u"empty"_s;
    QTest::newRow("one empty line") << u"one empty line"_s;
    QTest::newRow("folder named histoy.dat") << u"folder"_s;
}

void TestFavourites::emptyFavourites()
{
    QFETCH(QString, place);
    if (place == u"empty")
        QVERIFY(writeBytes(file(), {}));
    else if (place == u"one empty line")
        QVERIFY(writeBytes(file(), "\r\n"));
    else if (place == u"folder")
        QVERIFY(QDir().mkdir(file()));
    QVERIFY(!favourites::readFavourites(folder()));
}

void TestFavourites::showsLinesInFileOrder()
{
    QVERIFY(
        writeBytes(file(), u"L1--动作--2024--http://a.example/1\r\nL2--剧情--2023--http://b.example/2\r\n"_s.toUtf8()));
    const auto rows = favourites::readFavourites(folder());
    QVERIFY(rows);
    const QList<ResultRow> expected{
        row(u"L1"_s, u"动作"_s, u"2024"_s, u"http://a.example/1"_s),
        row(u"L2"_s, u"剧情"_s, u"2023"_s, u"http://b.example/2"_s),
    };
    // Rows come back in file order with no sorting.
    QCOMPARE(*rows, expected);
}

void TestFavourites::rowFromRecordLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<ResultRow>("expected");

    // Lines split on `--`. With more than four pieces the last three are category, time and link,
    // and the rest rejoin as the name. For example, ten dashes give six empty pieces, so the name
    // is the first three joined, `----`.
    QTest::newRow("four pieces") << u"a--b--c--d"_s << row(u"a"_s, u"b"_s, u"c"_s, u"d"_s);
    // A name holding "--": the last three pieces are category, time and link.
    QTest::newRow("name holding --") << u"x--y--cat--time--link"_s << row(u"x--y"_s, u"cat"_s, u"time"_s, u"link"_s);
    QTest::newRow("name holding -- twice") << u"名字--带--分隔--符--http://x.example/lost"_s
                                           << row(u"名字--带"_s, u"分隔"_s, u"符"_s, u"http://x.example/lost"_s);
    QTest::newRow("sequel") << u"西游记--续集--国产剧--2024--http://a.example/2"_s
                            << row(u"西游记--续集"_s, u"国产剧"_s, u"2024"_s, u"http://a.example/2"_s);
    QTest::newRow("four pieces chosen by a page")
        << u"x--y--z--http://127.0.0.1:631/a"_s << row(u"x"_s, u"y"_s, u"z"_s, u"http://127.0.0.1:631/a"_s);
    QTest::newRow("many empty pieces") << u"----------"_s << row(u"----"_s, {}, {}, {});
    // Split from the left, `a---b--c--d--e` gives `a`, `-b`, `c`, `d`, `e`, five pieces. The name
    // is then `a` plus `--` plus `-b`, which is `a---b`.
    QTest::newRow("three dashes in a long line") << u"a---b--c--d--e"_s << row(u"a---b"_s, u"c"_s, u"d"_s, u"e"_s);
    QTest::newRow("empty columns") << u"------"_s << row({}, {}, {}, {});
    QTest::newRow("empty name") << u"--b--c--d"_s << row({}, u"b"_s, u"c"_s, u"d"_s);
    QTest::newRow("no --") << u"just text"_s << row(u"just text"_s, {}, {}, {});
    // With fewer than four pieces the columns fill from the left and the rest stay empty.
    QTest::newRow("two pieces") << u"a--b"_s << row(u"a"_s, u"b"_s, {}, {});
    QTest::newRow("empty line") << QString() << row({}, {}, {}, {});
    // From the left the first `--` takes two of the three dashes, so the category keeps the third
    // as `-b`.
    QTest::newRow("three dashes") << u"a---b--c--d"_s << row(u"a"_s, u"-b"_s, u"c"_s, u"d"_s);
    // Single dashes never split. Only three pieces exist, so the link is empty and the real
    // address lands in the update time.
    QTest::newRow("single dashes") << u"a-b--2024-05-01--http://a.example/x-y"_s
                                   << row(u"a-b"_s, u"2024-05-01"_s, u"http://a.example/x-y"_s, {});
}

void TestFavourites::rowFromRecordLine()
{
    QFETCH(QString, line);
    QFETCH(ResultRow, expected);
    QCOMPARE(favourites::rowFromRecordLine(line), expected);
}

void TestFavourites::dashesReadBack_data()
{
    QTest::addColumn<ResultRow>("hit");
    QTest::addColumn<QString>("stored");

    // In text columns a U+2060 goes after each dash that a dash or the column separator follows.
    // In the link, each dash followed by a dash becomes `%2D`.
    const QString joiner(QChar(0x2060));
    QTest::newRow("-- in the link") << row(u"西游记"_s, u"动作片"_s, u"2024-01-01"_s,
                                           u"http://x.example/vod--123.html"_s)
                                    << u"西游记--动作片--2024-01-01--http://x.example/vod%2D-123.html"_s;
    QTest::newRow("--- in the link") << row(u"a"_s, u"b"_s, u"c"_s, u"http://x.example/a---b?c=--"_s)
                                     << u"a--b--c--http://x.example/a%2D%2D-b?c=%2D-"_s;
    QTest::newRow("-- in the host") << row(u"a"_s, u"b"_s, u"c"_s, u"http://xn--fiqs8s.example/v"_s)
                                    << u"a--b--c--http://xn%2D-fiqs8s.example/v"_s;
    QTest::newRow("link ending in -") << row(u"a"_s, u"b"_s, u"c"_s, u"http://x.example/a-"_s)
                                      << u"a--b--c--http://x.example/a-"_s;
    QTest::newRow("-- in the category") << row(u"a"_s, u"动作--片"_s, u"c"_s, u"http://x.example/1"_s)
                                        << u"a--动作-"_s + joiner + u"-片--c--http://x.example/1"_s;
    QTest::newRow("category ending in -") << row(u"a"_s, u"动作-"_s, u"c"_s, u"http://x.example/1"_s)
                                          << u"a--动作-"_s + joiner + u"--c--http://x.example/1"_s;
    QTest::newRow("time of dashes") << row(u"a"_s, u"b"_s, u"---"_s, u"http://x.example/1"_s)
                                    << u"a--b--"_s + QString(u"-"_s + joiner).repeated(3) + u"--http://x.example/1"_s;
    QTest::newRow("name ending in -") << row(u"a-"_s, u"b"_s, u"c"_s, u"http://x.example/1"_s)
                                      << u"a-"_s + joiner + u"--b--c--http://x.example/1"_s;
    QTest::newRow("name holding --") << row(u"a--b"_s, u"c"_s, u"d"_s, u"http://x.example/1"_s)
                                     << u"a--b--c--d--http://x.example/1"_s;
    QTest::newRow("single dashes stay") << row(u"x-y"_s, u"-动作-片"_s, u"2024-01-01"_s, u"http://x.example/a-b"_s)
                                        << u"x-y---动作-片--2024-01-01--http://x.example/a-b"_s;
}

// A kept hit whose columns hold dashes reads back as it was kept: the same
// texts to the eye, a link to the same address. Kept again from the
// favourites list, it is recognised as kept.
void TestFavourites::dashesReadBack()
{
    QFETCH(ResultRow, hit);
    QFETCH(QString, stored);

    QCOMPARE(hit.recordLine(), stored);
    QCOMPARE(favourites::addRecord(folder(), hit.recordLine()).outcome, favourites::AddOutcome::Added);
    QCOMPARE(readBytes(file()), stored.toUtf8() + "\r\n");
    const auto rows = favourites::readFavourites(folder());
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    const ResultRow &back = rows->first();
    QCOMPARE(shown(back.name), hit.name);
    QCOMPARE(shown(back.category), hit.category);
    QCOMPARE(shown(back.updateTime), hit.updateTime);
    // Compared as `QUrl`, so the escaped and plain dash must give equal addresses.
    QCOMPARE(QUrl(back.link), QUrl(hit.link));
    // Reading back and re-forming must give the same line, with no joiner or escape doubled, or
    // the next check would add a second copy.
    QCOMPARE(back.recordLine(), stored);
    QCOMPARE(favourites::addRecord(folder(), back.recordLine()).outcome, favourites::AddOutcome::Nothing);
}

// Lines the program did not write show what they hold; none is hidden.
void TestFavourites::oddLinesAreShown()
{
    // One million characters, to show that no length cut is applied to a column.
    const QString longName(1'000'000, u'长');
    QByteArray bytes;
    bytes += "\r\n"; // blank line
    bytes += "no separators here\r\n";
    bytes += "\xB5\xE7\xD3\xB0--\xB6\xAF\xD7\xF7\xC6\xAC--2020--http://a.example/1\r\n"; // GB18030
    // Bytes that are neither valid UTF-8 nor the legacy form still give a row. Only the name's
    // start and the link are fixed.
    bytes += "bad \xFF\xFE bytes--b--c--d\r\n";
    bytes += longName.toUtf8() + "--b--c--d\r\n";
    // A last line with no line end is still shown.
    bytes += "last";
    QVERIFY(writeBytes(file(), bytes));

    const auto rows = favourites::readFavourites(folder());
    QVERIFY(rows);
    QCOMPARE(rows->size(), 6);
    QCOMPARE(rows->at(0), row({}, {}, {}, {}));
    QCOMPARE(rows->at(1), row(u"no separators here"_s, {}, {}, {}));
    QCOMPARE(rows->at(2), row(u"电影"_s, u"动作片"_s, u"2020"_s, u"http://a.example/1"_s));
    QVERIFY(rows->at(3).name.startsWith(u"bad "_s));
    QCOMPARE(rows->at(3).link, u"d"_s);
    QCOMPARE(rows->at(4).name, longName);
    QCOMPARE(rows->at(5), row(u"last"_s, {}, {}, {}));

    // A file of two empty lines is not empty: it shows two empty rows.
    QVERIFY(writeBytes(file(), "\r\n\r\n"));
    const auto blank = favourites::readFavourites(folder());
    QVERIFY(blank);
    QCOMPARE(*blank, (QList<ResultRow>{row({}, {}, {}, {}), row({}, {}, {}, {})}));
}

// 100,000 kept hits are read, and checked for a duplicate, in one pass each.
void TestFavourites::hugeFile()
{
    constexpr int lines = 100'000;
    QByteArray bytes;
    // About 48 bytes per line, so the buffer rarely grows while being filled.
    bytes.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        bytes +=
            "name" + QByteArray::number(i) + "--cat--2024-01-01--http://a.example/" + QByteArray::number(i) + "\r\n";
    QVERIFY(writeBytes(file(), bytes));

    const auto rows = favourites::readFavourites(folder());
    QVERIFY(rows);
    QCOMPARE(rows->size(), lines);
    QCOMPARE(rows->first(), row(u"name0"_s, u"cat"_s, u"2024-01-01"_s, u"http://a.example/0"_s));
    QCOMPARE(rows->last().link, u"http://a.example/99999"_s);

    // The match is the very last line, so each of the 20 checks must scan the whole file and still
    // find it.
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(favourites::addRecord(folder(), u"name99999--cat--2024-01-01--http://a.example/99999"_s).outcome,
                 favourites::AddOutcome::Nothing);
    }
    QCOMPARE(favourites::addRecord(folder(), u"new--cat--2024-01-01--http://a.example/new"_s).outcome,
             favourites::AddOutcome::Added);
    // The file grows by exactly the new line; `sizeof` counts the terminating NUL, hence minus
    // one.
    QCOMPARE(readBytes(file()).size(),
             bytes.size() + qsizetype(sizeof("new--cat--2024-01-01--http://a.example/new\r\n") - 1));
}

// Another running copy adds the same hit while this one waits for the lock:
// the file ends with the line once.
void TestFavourites::otherCopyAddsSameLineWhileWaiting()
{
    const QString record = u"西游记--国产剧--2024--http://zy1.example/1"_s;
    // Holds the lock as the other running copy would. The lock lives in a file beside histoy.dat.
    auto other = std::make_unique<favourites::FavouritesLock>(file());
    QVERIFY(other->isLocked());
    QCOMPARE(favourites::lockPath(file()), file() + u".lock"_s);

    // Starts as `Failed`, so the test passes only if the thread really returns `Nothing`.
    favourites::AddResult result{favourites::AddOutcome::Failed, {}};
    std::thread thisCopy([&] { result = favourites::addRecord(folder(), record); });
    // `addRecord` waits for the lock. As `lockHeldElsewhereFails` shows, it does not wait without
    // end.
    QThread::msleep(100); // let this copy reach the lock first
    {
        // The other copy appends the same line while it still holds the lock.
        QFile otherFile(file());
        QVERIFY(otherFile.open(QIODevice::Append));
        QVERIFY(otherFile.write(record.toUtf8() + "\r\n") > 0);
    }
    // Releasing the lock lets this copy go on. It has to read the file after taking the lock, or
    // it would add the line twice.
    other.reset();
    thisCopy.join();

    QCOMPARE(result.outcome, favourites::AddOutcome::Nothing);
    QCOMPARE(readBytes(file()), record.toUtf8() + "\r\n");
}

// This copy's append fails after another copy appended its line: the cut-back
// takes away only what this copy wrote.
void TestFavourites::failedAddKeepsOtherCopysLine()
{
    const QByteArray old = "a--b--c--d\r\n";
    const QByteArray othersLine = "other--copy--line--http://b.example/\r\n";
    QVERIFY(writeBytes(file(), old));
    auto other = std::make_unique<favourites::FavouritesLock>(file());
    QVERIFY(other->isLocked());

    // Starts as `Added`, so only a real failure passes.
    favourites::AddResult result{favourites::AddOutcome::Added, {}};
    std::thread thisCopy;
    {
        // 2000 extra characters make the line larger than the room the limit leaves.
        const QString record = u"new--record--x--http://a.example/"_s + QString(2000, u'x');
        thisCopy = std::thread([&] { result = favourites::addRecord(folder(), record); });
        QThread::msleep(100);
        QFile file(this->file());
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(othersLine), othersLine.size());
        file.close();
        // Room for the lock file and part of this copy's line only.
        FileSizeLimit limit(old.size() + othersLine.size() + 500);
        QVERIFY(limit.isActive());
        // Releasing the lock starts this copy's append, which runs out of room partway.
        other.reset();
        thisCopy.join();
    }

    QCOMPARE(result.outcome, favourites::AddOutcome::Failed);
    // The cut-back goes to the size seen after taking the lock, which keeps the other copy's line.
    QCOMPARE(readBytes(file()), old + othersLine);
}

// The lock stays held for the whole add, so the add can never take it.
void TestFavourites::lockHeldElsewhereFails()
{
    const QByteArray old = "a--b--c--d\r\n";
    QVERIFY(writeBytes(file(), old));
    const favourites::FavouritesLock other(file());
    QVERIFY(other.isLocked());

    const favourites::AddResult result = favourites::addRecord(folder(), u"new--b--c--d"_s);
    QCOMPARE(result.outcome, favourites::AddOutcome::Failed);
    // The whole message is fixed: the usual prefix, then the busy-lock cause.
    QCOMPARE(result.error, u"无法写入收藏夹文件 histoy.dat：另一个程序正在写入收藏夹，请稍后再试"_s);
    QCOMPARE(readBytes(file()), old);
}

// Builds `main` with a `QCoreApplication`, since no test needs a GUI.
QTEST_GUILESS_MAIN(TestFavourites)
#include "tst_favourites.moc"
