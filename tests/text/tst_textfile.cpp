/*
 * Tests textfile's file-name cleaning, line-based reading and writing, and resource saving. init
 * makes a fresh temporary folder before each test function. Reading is checked against raw bytes
 * put down with writeBytes, covering line breaks, byte-order marks and mixed GB18030 and UTF-8
 * lines. Writing is checked with readBytes. Failure cases build each broken situation with
 * DiskFault. They then require an error with a reason, the old content untouched and no leftover
 * files.
 */
#include "text/textfile.h"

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

} // namespace

class TestTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void cleanFileName_data();
    void cleanFileName();

    void readTextFile_data();
    void readTextFile();
    void readTextFileWithoutFile();

    void writeTextFileAppends();
    void writeTextFileReplaces();
    void writeTextFileWritesUtf8();
    void writeTextFileFailures_data();
    void writeTextFileFailures();

    void saveResourceWritesBytes();
    void saveResourceMissingId();

private:
    // Replaced for each test function, so each one starts in an empty folder; the previous
    // QTemporaryDir removes its folder when the pointer lets it go.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTextFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTextFile::cleanFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Every colon is removed, not just the first.
    QTest::newRow("colon first and again later") << u":a:b"_s << u"ab"_s;
    // A name made only of forbidden characters cleans to an empty string.
    QTest::newRow("only forbidden characters") << u"\\/:*?<>|\""_s << QString();
    QTest::newRow("each forbidden character repeated") << u"a\\\\b//c**d\"\"e"_s << u"abcde"_s;
    QTest::newRow("everything else stays") << u" 第1集 .. a-b_c. "_s << u" 第1集 .. a-b_c. "_s;
    // Only the ASCII colon is forbidden; the full-width colon is a different character and stays.
    QTest::newRow("full-width colon stays") << u"名：称"_s << u"名：称"_s;
    QTest::newRow("control characters stay") << u"a\tb\nc"_s << u"a\tb\nc"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestTextFile::cleanFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // CleanFileName changes its argument in place and also returns the result, so both are
    // compared.
    QString variable = name;
    QCOMPARE(textfile::CleanFileName(variable), expected);
    QCOMPARE(variable, expected);
}

void TestTextFile::readTextFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // Lines are joined with CRLF and the final break is dropped. "L1\r\nL2\r\n" therefore reads as
    // "L1\r\nL2", the same as the file without the final break.
    QTest::newRow("two lines with final break") << QByteArray("L1\r\nL2\r\n") << u"L1\r\nL2"_s;
    QTest::newRow("two lines without final break") << QByteArray("L1\r\nL2") << u"L1\r\nL2"_s;
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("one empty line") << QByteArray("\r\n") << QString();
    // Two empty lines read as one CRLF, the joint between them.
    QTest::newRow("two empty lines") << QByteArray("\r\n\r\n") << u"\r\n"_s;
    // A CR with no LF after it still ends a line: "a\rb\r" gives lines a and b, joined as
    // "a\r\nb".
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb\r") << u"a\r\nb"_s;
    // An LF alone is not a break and stays inside the line.
    QTest::newRow("lone LF stays in the line") << QByteArray("a\nb\r\n") << u"a\nb"_s;
    QTest::newRow("UTF-8 line") << u"电影--动作片\r\n"_s.toUtf8() << u"电影--动作片"_s;
    QTest::newRow("GB18030 line") << QByteArray("\xB5\xE7\xD3\xB0--\xB6\xAF\xD7\xF7\xC6\xAC\r\n") << u"电影--动作片"_s;
    // A file mixing a GB18030 line and a UTF-8 line must read both correctly.
    QTest::newRow("GB18030 and UTF-8 lines mixed")
        << (QByteArray("\xD6\xD0\xCE\xC4\r\n") + u"电影"_s.toUtf8()) << u"中文\r\n电影"_s;
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                         "a--b\r\n")
                                           << u"a--b"_s;
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << QString();
    // Each byte valid in neither encoding becomes one U+FFFD; the text around it is kept.
    QTest::newRow("bytes valid in neither encoding") << QByteArray("x\xFF\xFFy\r\nz") << u"x\uFFFD\uFFFDy\r\nz"_s;
}

void TestTextFile::readTextFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString path = m_dir->filePath(u"file.txt"_s);
    QVERIFY(writeBytes(path, bytes));
    QCOMPARE(textfile::ReadTextFile(path), expected);
}

void TestTextFile::readTextFileWithoutFile()
{
    // A missing file, a folder and an empty path all read as an empty string.
    QCOMPARE(textfile::ReadTextFile(m_dir->filePath(u"missing.txt"_s)), QString());
    QCOMPARE(textfile::ReadTextFile(m_dir->path()), QString()); // a folder
    QCOMPARE(textfile::ReadTextFile(QString()), QString());
}

void TestTextFile::writeTextFileAppends()
{
    const QString path = m_dir->filePath(u"file.txt"_s);
    QVERIFY(textfile::WriteTextFile(path, u"one"_s, textfile::Append));
    QVERIFY(textfile::WriteTextFile(path, u"two"_s, textfile::Append));
    // Each write adds a CRLF after its text, so two appends give two terminated lines.
    QCOMPARE(readBytes(path), QByteArray("one\r\ntwo\r\n"));
}

void TestTextFile::writeTextFileReplaces()
{
    const QString path = m_dir->filePath(u"file.txt"_s);
    // A CRLF inside the text is written as is, followed by the final CRLF.
    QVERIFY(textfile::WriteTextFile(path, u"one\r\nmore"_s, textfile::Replace));
    QCOMPARE(readBytes(path), QByteArray("one\r\nmore\r\n"));
    QVERIFY(textfile::WriteTextFile(path, u"two"_s, textfile::Replace));
    QCOMPARE(readBytes(path), QByteArray("two\r\n"));
    // Replace must leave only the target file, with no temporary or backup file beside it, hidden
    // ones included.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"file.txt"_s});
}

void TestTextFile::writeTextFileWritesUtf8()
{
    const QString path = m_dir->filePath(u"file.txt"_s);
    QVERIFY(textfile::WriteTextFile(path, u"电影"_s, textfile::Append));
    QCOMPARE(readBytes(path), u"电影\r\n"_s.toUtf8());
    QCOMPARE(textfile::ReadTextFile(path), u"电影"_s);
}

void TestTextFile::writeTextFileFailures_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("mode");

    // Every fault is tried with both modes, and the row names start with the mode.
    for (const int mode : {int(textfile::Replace), int(textfile::Append)}) {
        const char *const name = mode == textfile::Replace ? "replace" : "append";
        QTest::addRow("%s: folder in the file's place", name) << u"folder"_s << mode;
        QTest::addRow("%s: read-only file", name) << u"read-only file"_s << mode;
        QTest::addRow("%s: read-only folder", name) << u"read-only folder"_s << mode;
        QTest::addRow("%s: folder nobody can write", name) << u"proc"_s << mode;
        QTest::addRow("%s: missing folder", name) << u"missing folder"_s << mode;
        QTest::addRow("%s: symlink to /dev/full", name) << u"dev full"_s << mode;
        QTest::addRow("%s: disk fills up during the write", name) << u"size limit"_s << mode;
        QTest::addRow("%s: NUL in the path", name) << u"nul"_s << mode;
    }
    // A mode value that is neither Replace nor Append must also fail.
    QTest::newRow("unknown mode") << u"file"_s << 2;
}

// Every failure reaches the caller with a reason and leaves the old content
// of the file exactly as it was.
void TestTextFile::writeTextFileFailures()
{
    QFETCH(QString, place);
    QFETCH(int, mode);

    const QByteArray old = "old line 1\r\nold line 2\r\n";
    QString path = m_dir->filePath(u"file.txt"_s);
    QString guarded = path; // the file whose content must survive
    QVERIFY(writeBytes(path, old));
    // A new file where the folder or the disk refuses it.
    if (place == u"read-only folder")
        path = m_dir->filePath(u"new.txt"_s);
    else if (place == u"dev full")
        path = m_dir->filePath(u"full.txt"_s);
    // Room for a few more bytes only, for "size limit": the write starts and
    // then fails.
    DiskFault fault(place, path, old, old.size() + 3);
    // A setup failure fails the test; a place the running system cannot provide is skipped with
    // the fault's reason.
    QVERIFY2(fault.isSetUp(), fault.error());
    if (fault.skipReason())
        QSKIP(fault.skipReason());
    // For a folder in the file's place, the fault names the file whose content must survive.
    if (place == u"folder")
        guarded = fault.guarded();

    // These three places need only an unwritable path: one under /proc/self, one in a folder that
    // does not exist, or one with a NUL character inside.
    if (place == u"proc") {
        path = u"/proc/self/file.txt"_s;
    } else if (place == u"missing folder") {
        path = m_dir->filePath(u"gone/file.txt"_s);
    } else if (place == u"nul") {
        path = m_dir->filePath(u"file.txt"_s) + QChar(u'\0') + u"more"_s;
    }

    const Expected<void> written =
        textfile::WriteTextFile(path, u"new line that does not fit"_s, textfile::WriteMode(mode));
    fault.end();

    QVERIFY(!written);
    QVERIFY(!written.error().reason.isEmpty());
    QCOMPARE(readBytes(guarded), old);
    // /dev/full must still exist as a device and must not have been replaced by a regular file
    // through the symlink.
    QVERIFY(QFileInfo(u"/dev/full"_s).exists() && !QFileInfo(u"/dev/full"_s).isFile());
    // Only the guarded file may remain in the folder. For the /dev/full row, the symlink may
    // remain as well.
    const QStringList left =
        QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QVERIFY2(left.size() == 1 || place == u"dev full", qPrintable(left.join(u' ')));
}

void TestTextFile::saveResourceWritesBytes()
{
    const QString path = m_dir->filePath(u"Skin.she"_s);
    // The resource with this id must be written byte for byte as the skin file in the source tree.
    QVERIFY(textfile::SaveResource(path, 102));
    const QByteArray expected = readBytes(fixtures::sourcePath(u"resources/skin/Skin.she"_s));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(readBytes(path), expected);
}

void TestTextFile::saveResourceMissingId()
{
    const QString path = m_dir->filePath(u"nothing.bin"_s);
    // An id with no resource fails with a reason and creates no file.
    const Expected<void> saved = textfile::SaveResource(path, 999);
    QVERIFY(!saved);
    QVERIFY(!saved.error().reason.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
