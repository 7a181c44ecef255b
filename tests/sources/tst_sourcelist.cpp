/*
 * Tests the stored list of sources, from the built-in defaults through parsing, writing and
 * loading at start. Parsing checks every entry and refuses a bad file with a reason that names the
 * field or item at fault. Writing replaces the file as a whole and leaves the old file untouched
 * when the write fails. changeSourceList takes a lock file beside the list, rereads the file,
 * applies a change function to the latest list and writes the result, so two running copies keep
 * each other's edits. loadSources falls back to the defaults and stores a broken file under a
 * timestamped name.
 */
#include "sources/sourcelist.h"

#include "filebytes.h"
#include "filesizelimit.h"

#include <QDir>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace sources;

namespace {

// The example list of the README, byte for byte as a user would write it.
const QByteArray kHandWritten = R"({"version": 1, "sources": [
  {"key": "zy0", "name": "资源站一", "type": "form", "template": 0, "api": "http://zy0.example", "enabled": true},
  {"key": "demo-json", "name": "示例站", "type": "json", "api": "http://api0.example/api.php/provide/vod/", "enabled": true},
  {"key": "demo-xml", "name": "示例站 XML", "type": "xml", "api": "http://api1.example/api.php/provide/vod/at/xml/", "enabled": false}
]}
)";

// The parsed form of kHandWritten; demo-xml is the disabled one.
QList<Source> handWrittenList()
{
    return {{u"zy0"_s, u"资源站一"_s, SourceType::Form, 0, u"http://zy0.example"_s, true},
            {u"demo-json"_s, u"示例站"_s, SourceType::Json, 0, u"http://api0.example/api.php/provide/vod/"_s, true},
            {u"demo-xml"_s, u"示例站 XML"_s, SourceType::Xml, 0, u"http://api1.example/api.php/provide/vod/at/xml/"_s,
             false}};
}

QByteArray listWith(const QByteArray &entry)
{
    // Puts entry second, after a valid form source, so errors are reported for item 2 and the key
    // zy0 is already used.
    return R"({"version": 1, "sources": [{"key": "zy0", "type": "form", "template": 0, "api": "http://zy0.example"}, )"
           + entry + "]}";
}

} // namespace

class TestSourceList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultList();
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void writeAndReadBack();
    void writeFailureIsReported();
    void fullDiskKeepsTheOldList();
    void changesOfTwoCopiesAreBothKept();
    void changeStartsFromTheFile_data();
    void changeStartsFromTheFile();
    void failedChangeWritesNothing();
    void heldLockRefusesTheChange();
    void lockOfAGoneCopyDoesNotBlock();
    void absentFileGivesDefaults();
    void handWrittenFileIsUsedAsWritten();
    void brokenFileIsKeptAside_data();
    void brokenFileIsKeptAside();
    void unreadableFile();
};

void TestSourceList::defaultList()
{
    const QList<Source> list = defaultSources();
    QCOMPARE(list.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const Source &source = list.at(i);
        QCOMPARE(source.key, u"zy"_s + QString::number(i));
        QCOMPARE(source.name, QString::fromUtf16(kDefaultNames[i]));
        QCOMPARE(source.type, SourceType::Form);
        QCOMPARE(source.formTemplate, i);
        QCOMPARE(source.api, u"http://zy%1.example"_s.arg(i));
        QVERIFY(source.enabled);
        QVERIFY(isBuiltIn(source));
        Source renamed = source;
        renamed.name = u"别名"_s;
        renamed.enabled = false;
        // isBuiltIn ignores the name and the enabled switch but not the address, as the moved copy
        // shows.
        QVERIFY(isBuiltIn(renamed));
        Source moved = source;
        moved.api = u"http://mirror.example"_s;
        QVERIFY(!isBuiltIn(moved));
    }
    QCOMPARE(list.first().name, u"资源站一"_s);
}

void TestSourceList::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Source>>("list");

    QTest::newRow("hand-written") << kHandWritten << handWrittenList();
    // A missing version is accepted; a missing name falls back to the key, and a missing enabled
    // flag to true.
    QTest::newRow("no version, defaults for name and switch")
        << QByteArray(R"({"sources": [{"key": "k", "type": "json", "api": "https://a.example/api.php"}]})")
        << QList<Source>{{u"k"_s, u"k"_s, SourceType::Json, 0, u"https://a.example/api.php"_s, true}};
    QTest::newRow("empty list") << QByteArray(R"({"version": 1, "sources": []})") << QList<Source>();
    // Unknown fields are ignored, and a template on a non-form source is not checked even when it
    // is text; the parsed template is 0.
    QTest::newRow("other fields ignored")
        << QByteArray(R"({"version": 1, "note": "x", "sources": [{"key": "k", "type": "xml", "template": "n",
                          "api": "http://a.example/?ac=list&at=xml", "group": 3}]})")
        << QList<Source>{{u"k"_s, u"k"_s, SourceType::Xml, 0, u"http://a.example/?ac=list&at=xml"_s, true}};
}

void TestSourceList::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Source>, list);
    const Expected<QList<Source>> read = parseSourceList(bytes);
    QVERIFY2(read, read ? "" : qPrintable(read.error().reason));
    QCOMPARE(read.value(), list);
}

void TestSourceList::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reasonHolds");

    // Each row gives a text that the refusal reason must contain, pointing at the field or item at
    // fault.
    QTest::newRow("not json") << QByteArray("{\"version\": 1, ") << u"JSON"_s;
    QTest::newRow("empty file") << QByteArray() << u"JSON"_s;
    QTest::newRow("an array") << QByteArray("[]") << u"对象"_s;
    QTest::newRow("other version") << QByteArray(R"({"version": 2, "sources": []})") << u"version"_s;
    QTest::newRow("no sources") << QByteArray(R"({"version": 1})") << u"sources"_s;
    // Items are counted from 1, so the entry after the zy0 source is item 2.
    QTest::newRow("entry not an object") << listWith("5") << u"第 2 项"_s;
    QTest::newRow("no key") << listWith(R"({"type": "json", "api": "http://a.example"})") << u"第 2 项：key"_s;
    QTest::newRow("key a number") << listWith(R"({"key": 5, "type": "json", "api": "http://a.example"})") << u"key"_s;
    QTest::newRow("unknown type") << listWith(R"({"key": "a", "type": "api", "api": "http://a.example"})") << u"type"_s;
    QTest::newRow("type as number") << listWith(R"({"key": "a", "type": 1, "api": "http://a.example"})") << u"type"_s;
    QTest::newRow("template 4") << listWith(R"({"key": "a", "type": "form", "template": 4, "api": "http://a.example"})")
                                << u"template"_s;
    QTest::newRow("template text") << listWith(
        R"({"key": "a", "type": "form", "template": "1", "api": "http://a.example"})")
                                   << u"template"_s;
    QTest::newRow("template fraction") << listWith(
        R"({"key": "a", "type": "form", "template": 1.5, "api": "http://a.example"})")
                                       << u"template"_s;
    QTest::newRow("form without template")
        << listWith(R"({"key": "a", "type": "form", "api": "http://a.example"})") << u"template"_s;
    // Only http and https addresses are accepted, and the reason quotes the refused address.
    QTest::newRow("ftp address") << listWith(R"({"key": "a", "type": "json", "api": "ftp://a.example/"})")
                                 << u"ftp://a.example/"_s;
    QTest::newRow("no host") << listWith(R"({"key": "a", "type": "json", "api": "http://"})") << u"http(s)"_s;
    QTest::newRow("relative address") << listWith(R"({"key": "a", "type": "json", "api": "/api.php"})") << u"http(s)"_s;
    QTest::newRow("api a number") << listWith(R"({"key": "a", "type": "json", "api": 5})") << u"api"_s;
    QTest::newRow("enabled text") << listWith(
        R"({"key": "a", "type": "json", "api": "http://a.example", "enabled": "yes"})")
                                  << u"enabled"_s;
    // Keys must be unique within the file, and the reason names the repeated key.
    QTest::newRow("duplicate key") << listWith(R"({"key": "zy0", "type": "json", "api": "http://a.example"})")
                                   << u"第 2 项：key “zy0” 已用过"_s;
}

void TestSourceList::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reasonHolds);
    const Expected<QList<Source>> read = parseSourceList(bytes);
    QVERIFY(!read);
    QVERIFY2(read.error().reason.contains(reasonHolds), qPrintable(read.error().reason));
}

void TestSourceList::writeAndReadBack()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // mid(1) drops the hand-written zy0, which defaultSources already holds, so keys stay unique.
    QList<Source> list = defaultSources() + handWrittenList().mid(1);
    list[1].enabled = false;
    // A key with quotes, a name with a line break, and an address with a quote and a backslash
    // check escaping on the way out and back in.
    list.append({u"odd \"key\""_s, u"名字\n带换行"_s, SourceType::Json, 0, u"http://b.example/a?x=1&y=\"\\"_s, true});
    const QString path = listFilePath(folder.path());
    // The list file is sources.json in the given folder.
    QCOMPARE(path, folder.filePath(u"sources.json"_s));

    QVERIFY(writeSourceList(path, list));
    const Expected<QList<Source>> read = readSourceList(path);
    QVERIFY(read);
    QCOMPARE(read.value(), list);
    // One source per line, in the file's fixed form.
    const QByteArray bytes = testfiles::readBytes(path);
    // One line per source plus two, as in the hand-written layout: one line opens the object and
    // its list, and one closes them; the escaped line break in the name adds no raw newline.
    QCOMPARE(bytes.count('\n'), list.size() + 2);
    const QByteArray formLine =
        R"({"key": "zy0", "name": "资源站一", "type": "form", "template": 0, "api": "http://zy0.example", "enabled": true})";
    const QByteArray apiLine =
        R"({"key": "demo-json", "name": "示例站", "type": "json", "api": "http://api0.example/api.php/provide/vod/", "enabled": true})";
    QVERIFY(bytes.contains(formLine));
    QVERIFY(bytes.contains(apiLine));

    // A new save replaces the whole file.
    QVERIFY(writeSourceList(path, handWrittenList()));
    QCOMPARE(readSourceList(path).value(), handWrittenList());
}

void TestSourceList::writeFailureIsReported()
{
    QTemporaryDir folder;
    // The missing parent folder makes the write fail, and the reason names the path with native
    // separators.
    const QString path = folder.filePath(u"missing/sources.json"_s);
    const Expected<void> written = writeSourceList(path, defaultSources());
    QVERIFY(!written);
    QVERIFY(written.error().reason.contains(QDir::toNativeSeparators(path)));

    // A target that cannot be replaced stays as it was.
    QVERIFY(QDir(folder.path()).mkdir(u"sources.json"_s));
    QVERIFY(!writeSourceList(listFilePath(folder.path()), defaultSources()));
    QVERIFY(QFileInfo(listFilePath(folder.path())).isDir());
}

// A disk that fills up half way through the save (a file-size limit below
// the new list's size): the save fails and the old list stays whole.
void TestSourceList::fullDiskKeepsTheOldList()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = listFilePath(folder.path());
    QVERIFY(writeSourceList(path, handWrittenList()));
    const QByteArray old = testfiles::readBytes(path);

    QList<Source> many = defaultSources();
    // 64 extra sources push the list well above the 3000-byte limit set below.
    for (int i = 0; i < 64; ++i)
        many.append({u"site%1"_s.arg(i), u"资源站 %1"_s.arg(i), SourceType::Json, 0,
                     u"http://api%1.example/api.php/provide/vod/"_s.arg(i), true});
    QVERIFY(sourceListBytes(many).size() > 3000);
    // written is declared outside the block so the size limit ends before the file is read back
    // and checked.
    Expected<void> written;
    {
        FileSizeLimit limit(3000);
        QVERIFY(limit.isActive());
        written = writeSourceList(path, many);
    }
    QVERIFY(!written);
    QVERIFY(written.error().reason.contains(QDir::toNativeSeparators(path)));
    QCOMPARE(testfiles::readBytes(path), old);
    // No temporary file is left beside the list, hidden or not.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"sources.json"_s});
}

namespace {

Source apiSource(const QString &key)
{
    return {key, key, SourceType::Json, 0, u"http://"_s + key + u".example/api.php/provide/vod/"_s, true};
}

// A change that appends `source` to whatever list is in the file.
SourceListChange appending(const Source &source)
{
    // The change is given the list as it is in the file at that moment, not the list the caller
    // shows.
    return [source](const QList<Source> &latest) -> Expected<QList<Source>> { return latest + QList<Source>{source}; };
}

} // namespace

// Two running copies, each showing the list it read at start: each change
// is made to the file's list of the moment, so neither is lost.
void TestSourceList::changesOfTwoCopiesAreBothKept()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = listFilePath(folder.path());
    QVERIFY(writeSourceList(path, defaultSources()));
    const QList<Source> shownByFirst = defaultSources();
    const QList<Source> shownBySecond = defaultSources();

    // The first copy appends "one"; the second copy still shows only the defaults, but its change
    // runs on the file's list, which already includes "one".
    const Expected<QList<Source>> first = changeSourceList(path, shownByFirst, appending(apiSource(u"one"_s)));
    QVERIFY(first);
    const Expected<QList<Source>> second =
        changeSourceList(path, shownBySecond, [](const QList<Source> &latest) -> Expected<QList<Source>> {
            QList<Source> list = latest;
            list[1].enabled = false;
            return list;
        });
    QVERIFY(second);

    QList<Source> expected = defaultSources() + QList<Source>{apiSource(u"one"_s)};
    expected[1].enabled = false;
    QCOMPARE(second.value(), expected);
    QCOMPARE(readSourceList(path).value(), expected);
    // latestSourceList returns the file's list, not the stale list shownByFirst.
    QCOMPARE(latestSourceList(path, shownByFirst), expected);
    // The lock file is removed once a change is finished.
    QVERIFY(!QFileInfo::exists(path + u".lock"_s));
}

// Without a file the change starts from the default list; a file that
// cannot be used gives way to the list the copy shows.
void TestSourceList::changeStartsFromTheFile_data()
{
    QTest::addColumn<QByteArray>("file"); // "-" for none
    QTest::addColumn<QList<Source>>("base");
    const QList<Source> shown = defaultSources() + QList<Source>{apiSource(u"shown"_s)};
    QTest::newRow("no file") << QByteArray("-") << defaultSources();
    // A broken file gives way to the shown list, which the change then writes over it.
    QTest::newRow("a broken file") << QByteArray("{\"version\": 1, \"sources\": [") << shown;
    QTest::newRow("the file's list") << sourceListBytes(handWrittenList()) << handWrittenList();
}

void TestSourceList::changeStartsFromTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<Source>, base);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = listFilePath(folder.path());
    if (file != "-")
        QVERIFY(testfiles::writeBytes(path, file));
    const QList<Source> shown = defaultSources() + QList<Source>{apiSource(u"shown"_s)};
    // The base worked out before the change must be the same list the change appends to.
    QCOMPARE(latestSourceList(path, shown), base);
    const Expected<QList<Source>> changed = changeSourceList(path, shown, appending(apiSource(u"new"_s)));
    QVERIFY(changed);
    QCOMPARE(changed.value(), base + QList<Source>{apiSource(u"new"_s)});
    QCOMPARE(readSourceList(path).value(), changed.value());
}

void TestSourceList::failedChangeWritesNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = listFilePath(folder.path());
    QVERIFY(writeSourceList(path, handWrittenList()));
    const QByteArray before = testfiles::readBytes(path);
    const Expected<QList<Source>> changed =
        changeSourceList(path, defaultSources(), [](const QList<Source> &) -> Expected<QList<Source>> {
            // A failing change stops the write, and its reason is passed through unchanged.
            return Failure{u"资源站已不在列表中"_s};
        });
    QVERIFY(!changed);
    QCOMPARE(changed.error().reason, u"资源站已不在列表中"_s);
    QCOMPARE(testfiles::readBytes(path), before);
}

// Another copy in the middle of its change: this one gives up after a
// while, says why, and changes nothing.
void TestSourceList::heldLockRefusesTheChange()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = listFilePath(folder.path());
    QVERIFY(writeSourceList(path, handWrittenList()));
    const QByteArray before = testfiles::readBytes(path);
    // Holds the list's lock the way another running copy would.
    QLockFile other(path + u".lock"_s);
    QVERIFY(other.lock());
    bool asked = false;
    const Expected<QList<Source>> changed = changeSourceList(
        path, defaultSources(),
        [&asked](const QList<Source> &latest) -> Expected<QList<Source>> {
            asked = true;
            return latest;
        },
        100);
    QVERIFY(!changed);
    // The change function is never called while the lock is held, and the file keeps its bytes.
    QVERIFY(!asked);
    QVERIFY(changed.error().reason.contains(u"另一个正在运行的 Morlavi"_s));
    QCOMPARE(testfiles::readBytes(path), before);
    other.unlock();
    // Once the lock is released, the same kind of change goes through.
    QVERIFY(changeSourceList(path, defaultSources(), appending(apiSource(u"later"_s))));
}

// A copy that ended without unlocking (it crashed) leaves its lock file
// behind; the process it names is gone, so the lock is taken over.
void TestSourceList::lockOfAGoneCopyDoesNotBlock()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = listFilePath(folder.path());
    // The lock file holds a process id, an application name and this machine's host name, one per
    // line, so the lock can be judged stale.
    QVERIFY(testfiles::writeBytes(path + u".lock"_s,
                                  "2147483600\nmorlavi\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    const Expected<QList<Source>> changed =
        changeSourceList(path, defaultSources(), appending(apiSource(u"one"_s)), 60000);
    QVERIFY2(changed, changed ? "" : qPrintable(changed.error().reason));
    QCOMPARE(readSourceList(path).value(), defaultSources() + QList<Source>{apiSource(u"one"_s)});
}

void TestSourceList::absentFileGivesDefaults()
{
    QTemporaryDir folder;
    // Without a file, loading gives the defaults, no message and nothing stored aside.
    const LoadedSources loaded = loadSources(folder.path());
    QCOMPARE(loaded.sources, defaultSources());
    QVERIFY(loaded.message.isEmpty());
    QVERIFY(loaded.keptAside.isEmpty());
    QVERIFY(!QFileInfo::exists(listFilePath(folder.path()))); // nothing is written at start
}

void TestSourceList::handWrittenFileIsUsedAsWritten()
{
    QTemporaryDir folder;
    const QString path = listFilePath(folder.path());
    QVERIFY(testfiles::writeBytes(path, kHandWritten));
    const LoadedSources loaded = loadSources(folder.path());
    QCOMPARE(loaded.sources, handWrittenList());
    QVERIFY(loaded.message.isEmpty());
    // Loading leaves the hand-written bytes as they are and creates no other file.
    QCOMPARE(testfiles::readBytes(path), kHandWritten);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"sources.json"_s});
}

void TestSourceList::brokenFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("malformed") << QByteArray("{\"version\": 1, \"sources\": [");
    QTest::newRow("wrong types") << listWith(R"({"key": "a", "type": "json", "api": 7})");
    // An address with another scheme counts as broken, just like bad JSON or wrong field types.
    QTest::newRow("not http") << listWith(R"({"key": "a", "type": "json", "api": "file:///etc/passwd"})");
    // The explicit size of 11 keeps the leading NUL byte in the data.
    QTest::newRow("binary") << QByteArray("\x00\xFF\xFE garbage", 11);
}

void TestSourceList::brokenFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    const QString path = listFilePath(folder.path());
    QVERIFY(testfiles::writeBytes(path, bytes));
    const QDateTime when(QDate(2026, 12, 13), QTime(6, 5, 4));

    // The time is passed in so the stored copy's name is fixed: the list path, then ".broken-",
    // then the time as yyyyMMdd-hhmmss.
    const LoadedSources loaded = loadSources(folder.path(), when);
    QCOMPARE(loaded.sources, defaultSources());
    QCOMPARE(loaded.keptAside, path + u".broken-20261213-060504"_s);
    QCOMPARE(testfiles::readBytes(loaded.keptAside), bytes);
    QCOMPARE(testfiles::readBytes(path), bytes); // the user's file stays as it is
    // The message names both the broken file and its copy, with native separators.
    QVERIFY(loaded.message.contains(QDir::toNativeSeparators(path)));
    QVERIFY2(loaded.message.contains(u"已另存为 "_s + QDir::toNativeSeparators(loaded.keptAside)),
             qPrintable(loaded.message));

    // The next start in the same second keeps another copy beside the first.
    QVERIFY(testfiles::writeBytes(loaded.keptAside, "older copy"));
    const LoadedSources again = loadSources(folder.path(), when);
    // When that name is already taken, "-2" is appended rather than overwriting the earlier copy.
    QCOMPARE(again.keptAside, path + u".broken-20261213-060504-2"_s);
    QCOMPARE(testfiles::readBytes(loaded.keptAside), QByteArray("older copy"));
    QCOMPARE(testfiles::readBytes(again.keptAside), bytes);
}

void TestSourceList::unreadableFile()
{
    QTemporaryDir folder;
    // A folder named sources.json cannot be read as a file: the defaults are used with a message,
    // nothing is stored aside, and the folder stays.
    QVERIFY(QDir(folder.path()).mkdir(u"sources.json"_s));
    const LoadedSources loaded = loadSources(folder.path());
    QCOMPARE(loaded.sources, defaultSources());
    QVERIFY(!loaded.message.isEmpty());
    QVERIFY(loaded.keptAside.isEmpty());
    QVERIFY(QFileInfo(listFilePath(folder.path())).isDir());
}

QTEST_GUILESS_MAIN(TestSourceList)
#include "tst_sourcelist.moc"
