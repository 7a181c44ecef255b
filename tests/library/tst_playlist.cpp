/*
 * Checks the .dpl playlist side. MakeDplEntry turns one "label$address" entry into three numbered
 * CRLF lines, playlistText joins such entries under a header, and exportPlaylist writes the text
 * as List/<name>.dpl inside a program folder, returning that path or an error. One test feeds an
 * API detail answer whose addresses carry a trailing flag through the copy, .dpl and M3U code.
 * playlistPath's cleaning is checked both as a string and through an export, which must leave
 * exactly one file in List and nothing else in the folder. Failure rows break the disk through
 * DiskFault and check the reason text and that the older playlist is unchanged.
 */
#include "library/copying.h"
#include "library/m3uexport.h"
#include "library/playlist.h"
#include "sources/api/apidetail.h"

#include "diskfault.h"
#include "filebytes.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using testfiles::readBytes;
using testfiles::writeBytes;

// Lists hidden and system entries too, so a leftover temporary file or dot file would show up in
// the comparisons.
QStringList everythingIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestPlaylist : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void makeDplEntry_data();
    void makeDplEntry();
    void numbersPastTen();
    void flaggedEntriesOfAnAnswer();

    void exportWritesPlaylist();
    void exportEmptyPlaySource();
    void exportReplacesSameName();
    void exportUtf8();

    void playlistPathStaysInList_data();
    void playlistPathStaysInList();

    void exportFailures_data();
    void exportFailures();

private:
    QString folder() const { return m_dir->path(); }
    QString listFolder() const { return m_dir->path() + u"/List"_s; }

    // Replaced by init before every test function, which deletes the previous temporary folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPlaylist::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Every export here writes into this List folder; the "no list" and "list is a file" rows take
    // it away on purpose.
    QVERIFY(QDir().mkdir(listFolder()));
}

void TestPlaylist::makeDplEntry_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");

    // Each entry becomes three lines with the same number: file holds the address, title holds the
    // label, and played is 0 in every row.
    QTest::newRow("label and address") << 1 << u"A$u1"_s << u"1*file*u1\r\n1*title*A\r\n1*played*0\r\n"_s;
    // Only the text between the first and the second $ is the address, so "a$b$c" gives the
    // address b.
    QTest::newRow("second $ ends the address") << 3 << u"a$b$c"_s << u"3*file*b\r\n3*title*a\r\n3*played*0\r\n"_s;
    QTest::newRow("empty address") << 2 << u"a$"_s << u"2*file*\r\n2*title*a\r\n2*played*0\r\n"_s;
    QTest::newRow("empty label") << 2 << u"$u"_s << u"2*file*u\r\n2*title*\r\n2*played*0\r\n"_s;
    // Without a $ the whole line is the label and the file line stays empty, yet the entry is
    // still written, whereas the M3U export leaves such entries out.
    QTest::newRow("no $: the line is the label") << 4 << u"第1集"_s << u"4*file*\r\n4*title*第1集\r\n4*played*0\r\n"_s;
    QTest::newRow("empty line") << 5 << QString() << u"5*file*\r\n5*title*\r\n5*played*0\r\n"_s;
    QTest::newRow("chinese label, address with query")
        << 12 << u"第12集$http://v.example/12.m3u8?a=1&b=$2"_s
        << u"12*file*http://v.example/12.m3u8?a=1&b=\r\n12*title*第12集\r\n12*played*0\r\n"_s;
    // CR and LF become spaces in the address as well as in the label, so the text cannot start a
    // new "3*file*" line. The CRLF in the label gives two spaces, and the M3U export drops such an
    // entry instead.
    QTest::newRow("line breaks in label and address")
        << 3 << u"第\r\n3集$http://v.example/3\n3*file*http://evil.example/\r.m3u8"_s
        << u"3*file*http://v.example/3 3*file*http://evil.example/ .m3u8\r\n3*title*第  3集\r\n3*played*0\r\n"_s;
    // Numbers past 65535 are written out in full.
    QTest::newRow("number beyond 16 bits")
        << 70000 << u"x$y"_s << u"70000*file*y\r\n70000*title*x\r\n70000*played*0\r\n"_s;
}

void TestPlaylist::makeDplEntry()
{
    QFETCH(int, number);
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    QCOMPARE(MakeDplEntry(number, entry), expected);
}

void TestPlaylist::numbersPastTen()
{
    QStringList entries;
    for (int i = 1; i <= 12; ++i)
        entries << (u"E"_s + QString::number(i) + u"$u"_s + QString::number(i));
    // After splitting on CRLF, the two header lines come first, and the three lines of entry n
    // start at index 2 + 3*(n-1); for example, entry 9's file line is at 26. Entries 10 to 12 show
    // that two-digit numbers are written in full.
    const QStringList lines = playlistText(entries).split(u"\r\n"_s);
    QCOMPARE(lines.size(), 2 + 3 * 12 + 1);
    QCOMPARE(lines.at(2 + 3 * 8), u"9*file*u9"_s);
    QCOMPARE(lines.at(2 + 3 * 9), u"10*file*u10"_s);
    QCOMPARE(lines.at(2 + 3 * 10 + 1), u"11*title*E11"_s);
    QCOMPARE(lines.at(2 + 3 * 11 + 2), u"12*played*0"_s);
    // The text ends in CRLF, so the last piece of the split is empty.
    QCOMPARE(lines.last(), QString());
}

// A detail answer that writes a flag after each address
// ("第01集$https://…/index.m3u8$zuidam3u8") gives entries whose address is
// copied, played and written into playlists without the flag.
void TestPlaylist::flaggedEntriesOfAnAnswer()
{
    const sources::DetailAnswer answer =
        sources::parseApiDetail(sources::SourceType::Xml, fixtures::bytes(u"sources/xml-detail-flags.xml"_s));
    QVERIFY(answer.isApiAnswer());
    const QString first = u"https://v.example/20240101/abc/index.m3u8"_s;
    const QString second = u"https://v.example/20240101/def/index.m3u8"_s;
    // In source2 the trailing flag is stripped from each address, so the entries are plain
    // "label$address".
    QCOMPARE(answer.page.source2, (QStringList{u"第01集$"_s + first, u"第02集$"_s + second}));
    QCOMPARE(answer.page.source1, QStringList{u"第01集$https://v.example/share/abc"_s});

    // The same entry gives one address for copying and playing, for the .dpl file line and for the
    // M3U address line.
    QCOMPARE(copying::playEntryAddress(answer.page.source2.first()), first);
    QCOMPARE(MakeDplEntry(1, answer.page.source2.first()),
             u"1*file*"_s + first + u"\r\n1*title*第01集\r\n1*played*0\r\n"_s);
    QCOMPARE(m3u::playlistText(answer.page.source2),
             u"#EXTM3U\n#EXTINF:-1,第01集\n"_s + first + u"\n#EXTINF:-1,第02集\n"_s + second + u'\n');
}

void TestPlaylist::exportWritesPlaylist()
{
    // The header holds topindex=0, entries are numbered from 1, and one empty CRLF line closes the
    // file.
    const Expected<QString> path = exportPlaylist(folder(), u"T"_s, {u"A$u1"_s, u"B$u2"_s});
    QVERIFY(path);
    QCOMPARE(path.value(), listFolder() + u"/T.dpl"_s);
    QCOMPARE(readBytes(path.value()), QByteArray("DAUMPLAYLIST\r\ntopindex=0\r\n"
                                                 "1*file*u1\r\n1*title*A\r\n1*played*0\r\n"
                                                 "2*file*u2\r\n2*title*B\r\n2*played*0\r\n"
                                                 "\r\n"));
    // Only the playlist is in List, so no temporary file is left behind.
    QCOMPARE(everythingIn(listFolder()), QStringList{u"T.dpl"_s});
}

void TestPlaylist::exportEmptyPlaySource()
{
    // An empty play source still gives the header and the closing empty line.
    const Expected<QString> path = exportPlaylist(folder(), u"T"_s, {});
    QVERIFY(path);
    QCOMPARE(readBytes(path.value()), QByteArray("DAUMPLAYLIST\r\ntopindex=0\r\n\r\n"));
}

void TestPlaylist::exportReplacesSameName()
{
    // The 10,000 old bytes far outnumber the new file's, so any tail kept from them would show in
    // the comparison.
    QVERIFY(writeBytes(listFolder() + u"/T.dpl"_s, QByteArray(10'000, 'o')));
    const Expected<QString> path = exportPlaylist(folder(), u"T"_s, {u"A$u1"_s});
    QVERIFY(path);
    QCOMPARE(readBytes(path.value()),
             QByteArray("DAUMPLAYLIST\r\ntopindex=0\r\n1*file*u1\r\n1*title*A\r\n1*played*0\r\n\r\n"));
    QCOMPARE(everythingIn(listFolder()), QStringList{u"T.dpl"_s});
}

void TestPlaylist::exportUtf8()
{
    // The title stays as UTF-8 in the file name, and the content is compared with toUtf8 bytes,
    // which carry no byte-order mark.
    const Expected<QString> path = exportPlaylist(folder(), u"琅琊榜"_s, {u"第1集$http://v.example/1"_s});
    QVERIFY(path);
    QCOMPARE(path.value(), listFolder() + u"/琅琊榜.dpl"_s);
    QCOMPARE(
        readBytes(path.value()),
        u"DAUMPLAYLIST\r\ntopindex=0\r\n1*file*http://v.example/1\r\n1*title*第1集\r\n1*played*0\r\n\r\n"_s.toUtf8());
}

void TestPlaylist::playlistPathStaysInList_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("plain") << u"T"_s << u"T.dpl"_s;
    QTest::newRow("forbidden characters removed") << u"a/b\\c:d*e?f<g>h|i\"j"_s << u"abcdefghij.dpl"_s;
    // Every character here is forbidden, so nothing is left and the fallback name 未命名 is used.
    QTest::newRow("cleaned to nothing") << u"\\/:*?<>|\""_s << u"未命名.dpl"_s;
    QTest::newRow("empty title") << QString() << u"未命名.dpl"_s;
    // A title that is blank once control characters become spaces also falls back to 未命名.dpl.
    QTest::newRow("blanks and control characters only") << u" \t\r\n "_s << u"未命名.dpl"_s;
    // The dots stay and ".dpl" is added, giving "...dpl", a file inside List rather than a step up
    // out of it.
    QTest::newRow("dot dot") << u".."_s << u"...dpl"_s;
    // The separators are dropped, so the climbing title becomes a single file name inside List.
    QTest::newRow("climbing out") << u"../../etc/passwd"_s << u"....etcpasswd.dpl"_s;
    QTest::newRow("backslash climbing out") << u"..\\..\\x"_s << u"....x.dpl"_s;
    // Tab, LF, CR, 0x1f and 0x7f each become one space, and the two spaces at the end are kept.
    QTest::newRow("control characters") << u"a\tb\nc\rd\x1f\x7f"_s << u"a b c d  .dpl"_s;
    QTest::newRow("NUL") << u"a\0b"_s << u"a b.dpl"_s;
    // The NUL does not end the title: it becomes a space, and the / after it is removed.
    QTest::newRow("NUL then dot dot") << u"..\0/x"_s << u".. x.dpl"_s;
    QTest::newRow("200 bytes stay") << QString(200, u'n') << QString(200, u'n') + u".dpl"_s;
    // Names are cut to 200 bytes of UTF-8 before the extension is added.
    QTest::newRow("252 bytes cut to 200") << QString(252, u'n') << QString(200, u'n') + u".dpl"_s;
    // 85 characters of 3 bytes each make 255 bytes; 66 of them make 198, and a 67th would reach
    // 201.
    QTest::newRow("85 chinese characters cut to 66") << QString(85, u'长') << QString(66, u'长') + u".dpl"_s;
    // The 😀 takes 4 bytes of UTF-8, and 199 + 4 = 203 passes 200, so it is dropped whole rather
    // than cut in the middle of the character.
    QTest::newRow("no half character") << QString(199, u'n') + u"😀"_s << QString(199, u'n') + u".dpl"_s;
    // 196 + 4 = 200 fits exactly, and the x, which would make 201, is cut.
    QTest::newRow("a pair that fits") << QString(196, u'n') + u"😀x"_s << QString(196, u'n') + u"😀.dpl"_s;
}

// Whatever the title holds, the playlist is one file directly inside "List".
void TestPlaylist::playlistPathStaysInList()
{
    QFETCH(QString, title);
    QFETCH(QString, fileName);

    const QString path = playlistPath(folder(), title);
    QCOMPARE(path, listFolder() + u'/' + fileName);

    const Expected<QString> written = exportPlaylist(folder(), title, {u"A$u1"_s});
    QVERIFY2(written, qPrintable(written ? QString() : written.error().reason));
    QCOMPARE(written.value(), path);
    QCOMPARE(everythingIn(listFolder()), QStringList{fileName});
    // Afterwards the program folder holds only List, so no title wrote anything outside it.
    QCOMPARE(everythingIn(folder()), QStringList{u"List"_s});
    QVERIFY(readBytes(path).startsWith("DAUMPLAYLIST\r\n"));
}

void TestPlaylist::exportFailures_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("cause");

    QTest::newRow("List removed after start-up") << u"no list"_s << u"T"_s << u"文件夹 List 不存在"_s;
    QTest::newRow("List is a file") << u"list is a file"_s << u"T"_s << u"List 不是文件夹"_s;
    QTest::newRow("List read-only") << u"read-only folder"_s << u"T"_s << u"文件夹 List 是只读的"_s;
    QTest::newRow("playlist read-only") << u"read-only file"_s << u"T"_s << u"文件是只读的"_s;
    // The export is aimed at /proc/self as program folder; its cause text is not compared.
    QTest::newRow("List nobody can write") << u"proc"_s << u"T"_s << QString();
    QTest::newRow("folder of the playlist's name") << u"folder"_s << u"T"_s << u"同名的文件夹已存在"_s;
    QTest::newRow("disk fills up during the write") << u"size limit"_s << u"T"_s << QString();
}

// A failed export names what failed and leaves a playlist of the same name
// exactly as it was.
void TestPlaylist::exportFailures()
{
    QFETCH(QString, place);
    QFETCH(QString, title);
    QFETCH(QString, cause);

    const QByteArray old = "DAUMPLAYLIST\r\ntopindex=0\r\n1*file*old\r\n1*title*old\r\n1*played*0\r\n\r\n";
    const QString existing = listFolder() + u"/T.dpl"_s;
    QVERIFY(writeBytes(existing, old));
    QString programFolder = folder();
    // DiskFault gets the existing playlist, its bytes and their size, and guarded() names the file
    // that must keep those bytes.
    DiskFault fault(place, existing, old, old.size());
    QVERIFY2(fault.isSetUp(), fault.error());
    if (fault.skipReason())
        QSKIP(fault.skipReason());
    QString guarded = fault.guarded();

    if (place == u"no list") {
        QVERIFY(QDir(listFolder()).removeRecursively());
        guarded.clear();
    } else if (place == u"list is a file") {
        // List is replaced by a file holding the old bytes, and that file is what must stay
        // unchanged.
        QVERIFY(QDir(listFolder()).removeRecursively());
        QVERIFY(writeBytes(listFolder(), old));
        guarded = listFolder();
    } else if (place == u"proc") {
        // Only the program folder passed to exportPlaylist changes; List and the guarded file stay
        // in the temporary folder.
        programFolder = u"/proc/self"_s;
    }

    QStringList entries;
    // 50 entries make the new text much longer than the old playlist, whose size DiskFault was
    // given.
    for (int i = 1; i <= 50; ++i)
        entries << (u"第"_s + QString::number(i) + u"集$http://v.example/"_s + QString::number(i) + u".m3u8"_s);
    const Expected<QString> written = exportPlaylist(programFolder, title, entries);
    fault.end();

    QVERIFY(!written);
    const QString reason = written.error().reason;
    // The reason must start with the fixed phrase, name the .dpl file followed by a full-width
    // colon, and carry text after that colon.
    QVERIFY2(reason.startsWith(u"无法生成播放列表 "_s), qPrintable(reason));
    QVERIFY2(reason.contains(u".dpl："_s), qPrintable(reason));
    QVERIFY2(!reason.endsWith(u"："_s), qPrintable(reason));
    if (!cause.isEmpty())
        QVERIFY2(reason.endsWith(cause), qPrintable(reason));
    if (!guarded.isEmpty())
        QCOMPARE(readBytes(guarded), old);
    if (QFileInfo(listFolder()).isDir()) {
        // Nothing half-written is left behind.
        QCOMPARE(everythingIn(listFolder()), QStringList{u"T.dpl"_s});
    }
}

QTEST_GUILESS_MAIN(TestPlaylist)
#include "tst_playlist.moc"
