/*
 * Checks the M3U export. playlistText turns "label$address" entries into #EXTM3U text.
 * playlistPath picks a cleaned file name inside the List folder of a program folder.
 * exportPlaylist writes that text there and returns either the path or an error with a reason.
 * Each test function runs in a fresh temporary folder whose empty List is made by init, and
 * cleanup gives the owner full rights on List again. The failure rows use DiskFault to break the
 * disk in one named way, then check the reason text, the older playlist's bytes and that nothing
 * else is left in List.
 */
#include "library/m3uexport.h"

#include "diskfault.h"
#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

using testfiles::readBytes;
using testfiles::writeBytes;

class TestM3uExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void playlistText_data();
    void playlistText();
    void exportByteForByte();
    void exportReplacesSameName();
    void exportLongTitle();
    void playlistPath_data();
    void playlistPath();
    void exportFailures_data();
    void exportFailures();

private:
    QString listFolder() const { return m_dir->path() + u"/List"_s; }
    // Replaced by init before every test function; the previous temporary folder is deleted when
    // the pointer lets go of it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestM3uExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // exportPlaylist needs List to exist: the "no list" failure row removes it and expects an
    // error naming the missing folder.
    QVERIFY(QDir().mkdir(listFolder()));
}

void TestM3uExport::cleanup()
{
    // Runs after every test function, pass or fail, so a row that left List read-only does not
    // keep the temporary folder from being deleted.
    QFile::setPermissions(listFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestM3uExport::playlistText_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");

    // With no entries the text is just the header line, ending in LF.
    QTest::newRow("none") << QStringList() << u"#EXTM3U\n"_s;
    QTest::newRow("two entries")
        << QStringList{u"A$http://v.example/1.m3u8"_s, u"B$https://v.example/2.m3u8"_s}
        << u"#EXTM3U\n#EXTINF:-1,A\nhttp://v.example/1.m3u8\n#EXTINF:-1,B\nhttps://v.example/2.m3u8\n"_s;
    QTest::newRow("second $ ends the address")
        << QStringList{u"a$http://v.example/b$c"_s} << u"#EXTM3U\n#EXTINF:-1,a\nhttp://v.example/b\n"_s;
    // Four of these have no address: no $ at all, nothing after the $, an empty line, and an empty
    // field between two $ signs; only 第3集 is written.
    QTest::newRow("entries without an address left out")
        << QStringList{u"第1集"_s, u"第2集$"_s, QString(), u"第3集$http://v.example/3"_s, u"第4集$$x"_s}
        << u"#EXTM3U\n#EXTINF:-1,第3集\nhttp://v.example/3\n"_s;
    // Each CR and each LF becomes its own space, so the CRLF between a and b gives two spaces.
    QTest::newRow("CR and LF in a label become spaces")
        << QStringList{u"a\r\nb\rc\nd$http://v.example/1"_s} << u"#EXTM3U\n#EXTINF:-1,a  b c d\nhttp://v.example/1\n"_s;
    // Unlike a label, an address holding a line break is dropped with its whole entry, since kept
    // it would start a new playlist line, here "#EXTINF:-1,x".
    QTest::newRow("address with a line break left out")
        << QStringList{u"a$http://v.example/1\n#EXTINF:-1,x"_s, u"b$http://v.example/2"_s}
        << u"#EXTM3U\n#EXTINF:-1,b\nhttp://v.example/2\n"_s;
    // A lone CR ends a line for many readers too.
    QTest::newRow("address with a carriage return left out")
        << QStringList{u"a$http://v.example/1\r#EXTINF:-1,x"_s, u"b$http://v.example/2\r"_s, u"c$http://v.example/3"_s}
        << u"#EXTM3U\n#EXTINF:-1,c\nhttp://v.example/3\n"_s;
    // An empty label still gives "#EXTINF:-1,", and a comma inside the label is written as it
    // stands after the first comma.
    QTest::newRow("empty label, comma in label")
        << QStringList{u"$http://v.example/1"_s, u"1,2$http://v.example/2"_s}
        << u"#EXTM3U\n#EXTINF:-1,\nhttp://v.example/1\n#EXTINF:-1,1,2\nhttp://v.example/2\n"_s;
    // Addresses are neither checked for their scheme nor escaped: ftp and a space pass through
    // unchanged.
    QTest::newRow("addresses as written")
        << QStringList{u"x$ftp://v.example/a b"_s} << u"#EXTM3U\n#EXTINF:-1,x\nftp://v.example/a b\n"_s;
}

void TestM3uExport::playlistText()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    QCOMPARE(m3u::playlistText(entries), expected);
}

void TestM3uExport::exportByteForByte()
{
    // The second entry has no address, so it is left out of the file.
    const QStringList entries{u"第1集$http://v.example/1/index.m3u8"_s, u"第2集"_s,
                              u"第2集 HD$https://v.example/2/index.m3u8"_s};
    // The ':', '/' and '?' are removed from the title while the space stays, which gives "西游记
    // 1986HD.m3u8".
    const Expected<QString> written = m3u::exportPlaylist(m_dir->path(), u"西游记: 1986/HD?"_s, entries);
    QVERIFY2(written, qPrintable(written ? QString() : written.error().reason));
    QCOMPARE(written.value(), listFolder() + u"/西游记 1986HD.m3u8"_s);
    // UTF-8 without a byte-order mark, LF line ends.
    QCOMPARE(readBytes(written.value()), "#EXTM3U\n"
                                         "#EXTINF:-1,\xE7\xAC\xAC"
                                         "1\xE9\x9B\x86\n"
                                         "http://v.example/1/index.m3u8\n"
                                         "#EXTINF:-1,\xE7\xAC\xAC"
                                         "2\xE9\x9B\x86 HD\n"
                                         "https://v.example/2/index.m3u8\n"_ba);
    // Only the playlist is in List, so no temporary file is left beside it.
    QCOMPARE(QDir(listFolder()).entryList(QDir::Files), QStringList{u"西游记 1986HD.m3u8"_s});
}

void TestM3uExport::exportReplacesSameName()
{
    // The old file is longer than the new text, so any bytes kept past the new end would show in
    // the comparison below.
    QVERIFY(writeBytes(listFolder() + u"/T.m3u8"_s, "old content, longer than the new one\n"));
    QVERIFY(writeBytes(listFolder() + u"/T.dpl"_s, "DAUMPLAYLIST\r\n"));
    QVERIFY(m3u::exportPlaylist(m_dir->path(), u"T"_s, {u"a$http://v.example/1"_s}));
    QCOMPARE(readBytes(listFolder() + u"/T.m3u8"_s), "#EXTM3U\n#EXTINF:-1,a\nhttp://v.example/1\n"_ba);
    QCOMPARE(readBytes(listFolder() + u"/T.dpl"_s), "DAUMPLAYLIST\r\n"_ba); // the .dpl stays
}

// A title of 85 Chinese characters (255 bytes) was refused as too long a name.
void TestM3uExport::exportLongTitle()
{
    // Each 长 takes 3 bytes in UTF-8, so 85 of them make 255 bytes. The name is cut to 66
    // characters (198 bytes), because 67 (201 bytes) would pass the 200-byte limit that the .dpl
    // names keep as well.
    const Expected<QString> path = m3u::exportPlaylist(m_dir->path(), QString(85, u'长'), {u"a$http://v.example/1"_s});
    QVERIFY2(path, qPrintable(path ? QString() : path.error().reason));
    QCOMPARE(path.value(), listFolder() + u'/' + QString(66, u'长') + u".m3u8"_s);
    QCOMPARE(readBytes(path.value()), "#EXTM3U\n#EXTINF:-1,a\nhttp://v.example/1\n"_ba);
}

void TestM3uExport::playlistPath_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << u"红楼梦"_s << u"红楼梦.m3u8"_s;
    QTest::newRow("cleaned as for .dpl") << u"a\\b/c:d*e?f\"g<h>i|j"_s << u"abcdefghij.m3u8"_s;
    QTest::newRow("cleaned to nothing") << u"/:*"_s << u"未命名.m3u8"_s;
    QTest::newRow("empty title: no hidden file") << QString() << u"未命名.m3u8"_s;
    // Slashes are removed and the dots kept, so "../../x" becomes a single file name, "....x",
    // with no folder step in it.
    QTest::newRow("dots stay inside List") << u"../../x"_s << u"....x.m3u8"_s;
    // A NUL becomes a space instead of cutting the name short.
    QTest::newRow("NUL") << (u"a"_s + QChar(u'\0') + u"b"_s) << u"a b.m3u8"_s;
    // The CRLF gives two spaces and the tab one.
    QTest::newRow("line breaks and tabs") << u"第1季\r\n第2季\t完"_s << u"第1季  第2季 完.m3u8"_s;
    QTest::newRow("85 chinese characters") << QString(85, u'长') << QString(66, u'长') + u".m3u8"_s;
}

void TestM3uExport::playlistPath()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    // Each row's file name is expected directly under /p/List/.
    QCOMPARE(m3u::playlistPath(u"/p"_s, title), u"/p/List/"_s + name);
}

void TestM3uExport::exportFailures_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("cause");

    QTest::newRow("no List folder") << u"no list"_s << u"文件夹 List 不存在"_s;
    QTest::newRow("folder of that name") << u"folder"_s << u"同名的文件夹已存在"_s;
    QTest::newRow("read-only List") << u"read-only folder"_s << u"是只读的"_s;
    // No cause is checked for a full disk; only the shape of the reason is.
    QTest::newRow("disk fills up") << u"size limit"_s << QString();
}

// A failed export names what failed, leaves an older playlist whole and
// nothing half-written behind.
void TestM3uExport::exportFailures()
{
    QFETCH(QString, place);
    QFETCH(QString, cause);

    const QByteArray old = "#EXTM3U\n#EXTINF:-1,old\nhttp://v.example/old\n";
    const QString title = u"T"_s;
    const QString existing = listFolder() + u"/T.m3u8"_s;
    QVERIFY(writeBytes(existing, old));
    // DiskFault gets the existing playlist, its bytes and their size; guarded() then names the
    // file whose bytes must still equal old after the export.
    DiskFault fault(place, existing, old, old.size());
    QVERIFY2(fault.isSetUp(), fault.error());
    if (fault.skipReason())
        QSKIP(fault.skipReason());
    QString guarded = fault.guarded();
    if (place == u"no list") {
        // Removing List removes the old playlist as well, so there is nothing left to compare.
        QVERIFY(QDir(listFolder()).removeRecursively());
        guarded.clear();
    }

    QStringList entries;
    // 200 entries make the new text many times longer than the old playlist, whose size DiskFault
    // was given.
    for (int i = 1; i <= 200; ++i)
        entries << (u"第"_s + QString::number(i) + u"集$http://v.example/"_s + QString::number(i) + u".m3u8"_s);
    const Expected<QString> written = m3u::exportPlaylist(m_dir->path(), title, entries);
    fault.end();

    QVERIFY(!written);
    const QString reason = written.error().reason;
    // The reason must start with the fixed phrase, name the .m3u8 file followed by a full-width
    // colon, and carry some text after that colon.
    QVERIFY2(reason.startsWith(u"无法导出 M3U 播放列表 "_s), qPrintable(reason));
    QVERIFY2(reason.contains(u".m3u8："_s), qPrintable(reason));
    QVERIFY2(!reason.endsWith(u"："_s), qPrintable(reason));
    if (!cause.isEmpty())
        QVERIFY2(reason.endsWith(cause), qPrintable(reason));
    if (!guarded.isEmpty())
        QCOMPARE(readBytes(guarded), old);
    // When List still exists, only T.m3u8 may be in it, hidden entries included, so no
    // half-written temporary file stays behind.
    if (QFileInfo(listFolder()).isDir()) {
        const QStringList left = QDir(listFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{u"T.m3u8"_s});
    }
}

QTEST_GUILESS_MAIN(TestM3uExport)
#include "tst_m3uexport.moc"
