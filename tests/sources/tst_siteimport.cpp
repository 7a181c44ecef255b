/*
 * Tests importSites, which reads a site list in one of several file formats and merges it into an
 * existing list. The result holds the sources to add, counts of duplicates and unsupported
 * entries, and a summary text. existing() is the list imported into. ownList builds a file in the
 * program's own format with one JSON source per key, and host h<i> for entry i. The tests cover
 * key renaming for repeated keys, the kMaxSources cap, refusal of input that holds no list, and
 * that imported sources survive a write and read of the list file.
 */
#include "sources/siteimport.h"
#include "sources/sourcelist.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace sources;

namespace {

// Reads from the sources subfolder of the fixtures folder; a missing file aborts the whole run
// through qFatal instead of failing a single test.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(MORLAVI_FIXTURES) + u"/sources/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QList<Source> existing()
{
    // The built-in sources plus one JSON source, which gives imports an existing list to collide
    // with.
    return defaultSources()
           + QList<Source>{
               {u"demo-json"_s, u"示例站"_s, SourceType::Json, 0, u"http://api0.example/api.php/provide/vod/"_s, true}};
}

// A list in our own form with one JSON source per key, each at its own address.
QByteArray ownList(const QStringList &keys)
{
    // The JSON is assembled by hand and keys are inserted as raw UTF-8, so test keys must not
    // contain quotes or backslashes.
    QByteArray text = "{\"version\": 1, \"sources\": [";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        text += (i == 0 ? "" : ",") + QByteArray("{\"key\": \"") + keys.at(i).toUtf8()
                + "\", \"type\": \"json\", \"api\": \"http://h" + QByteArray::number(i)
                + ".example/api.php/provide/vod/\"}";
    }
    return text + "]}";
}

// Shorthand for a Source with template 0, used for all non-form expectations.
Source api(const QString &key, const QString &name, SourceType type, const QString &address, bool enabled = true)
{
    return Source{key, name, type, 0, address, enabled};
}

} // namespace

class TestSiteImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formats_data();
    void formats();
    void notAList_data();
    void notAList();
    void summary_data();
    void summary();
    void importedListIsUsable();
    void repeatedKeys_data();
    void repeatedKeys();
    void fullList_data();
    void fullList();
};

void TestSiteImport::formats_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Source>>("sources");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("unsupported");
    QTest::addColumn<QString>("summary");

    const SourceType json = SourceType::Json;
    const SourceType xml = SourceType::Xml;
    // Expected sources keep each entry's type, enabled flag and template in the order given; keys
    // already in use get a "-2" suffix, as "demo-json-2" shows against existing().
    QTest::newRow("own format")
        << u"import-own.json"_s
        << QList<Source>{{u"mirror"_s, u"镜像"_s, SourceType::Form, 2, u"http://mirror.example"_s, false},
                         api(u"demo-json-2"_s, u"另一个"_s, json, u"http://api9.example/api.php/provide/vod/"_s)}
        << 1 << 2 << u"导入 2 个，跳过 1 个重复，2 个不支持"_s;
    QTest::newRow("desktop array")
        << u"import-desktop.json"_s
        << QList<Source>{api(u"hd"_s, u"高清站"_s, json, u"https://hd.example/api.php/provide/vod/"_s),
                         api(u"hd-2"_s, u"高清站二"_s, xml, u"https://hd2.example/api.php/provide/vod/at/xml/"_s,
                             false),
                         api(u"nokey.example"_s, u"无 key"_s, json, u"http://nokey.example/inc/api.php"_s)}
        << 2 << 2 << u"导入 3 个，跳过 2 个重复，2 个不支持"_s;
    QTest::newRow("tv-box sites")
        << u"import-tvbox.json"_s
        << QList<Source>{api(u"tv1"_s, u"电视一"_s, json, u"http://tv1.example/api.php/provide/vod/"_s),
                         api(u"tv0"_s, u"电视零"_s, xml, u"http://tv0.example/api.php/provide/vod/at/xml/"_s, false),
                         api(u"zy0-2"_s, u"键重复"_s, json, u"http://other.example/api.php"_s)}
        << 1 << 2 << u"导入 3 个，跳过 1 个重复，2 个不支持"_s;
    // JSON objects keep no order: the sites come in the order of their keys.
    QTest::newRow("api_site")
        << u"import-apisite.json"_s
        << QList<Source>{api(u"axml"_s, u"XML 站"_s, xml, u"https://a.example/api.php/provide/vod/at/xml"_s),
                         api(u"bfzy"_s, u"暴风"_s, json, u"https://bfzy.example/api.php/provide/vod"_s)}
        << 1 << 1 << u"导入 2 个，跳过 1 个重复，1 个不支持"_s;
}

void TestSiteImport::formats()
{
    QFETCH(QString, file);
    QFETCH(QList<Source>, sources);
    QFETCH(int, duplicates);
    QFETCH(int, unsupported);
    QFETCH(QString, summary);

    // existing() is rebuilt on each call, so the two imports start from separate lists.
    const Expected<ImportResult> result = importSites(fixture(file), existing());
    QVERIFY2(result, result ? "" : qPrintable(result.error().reason));
    QCOMPARE(result.value().sources, sources);
    QCOMPARE(result.value().duplicates, duplicates);
    QCOMPARE(result.value().unsupported, unsupported);
    QCOMPARE(result.value().summary(), summary);

    // Importing the same file again adds nothing: every site is a duplicate now.
    const Expected<ImportResult> again = importSites(fixture(file), existing() + sources);
    QVERIFY(again);
    QVERIFY(again.value().sources.isEmpty());
    // On the second run, every source added the first time also counts as a duplicate; for the
    // own-format fixture that gives 1 + 2 = 3.
    QCOMPARE(again.value().duplicates, duplicates + sources.size());
}

void TestSiteImport::notAList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("closed") << QByteArray("closed");
    QTest::newRow("html") << QByteArray("<html><body>404</body></html>");
    // The first 100 bytes of a valid file form truncated JSON, which must be refused rather than
    // partly imported.
    QTest::newRow("cut short") << fixture(u"import-tvbox.json"_s).first(100);
    // Valid JSON that holds no usable site list is refused just like text that is not JSON.
    QTest::newRow("other object") << QByteArray(R"({"lives": []})");
    QTest::newRow("sites not a list") << QByteArray(R"({"sites": {"a": 1}})");
    QTest::newRow("a number") << QByteArray("5");
}

void TestSiteImport::notAList()
{
    QFETCH(QByteArray, bytes);
    const Expected<ImportResult> result = importSites(bytes, existing());
    // Every refusal must carry a reason that is not empty.
    QVERIFY(!result);
    QVERIFY(!result.error().reason.isEmpty());
}

void TestSiteImport::summary_data()
{
    QTest::addColumn<int>("imported");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("unsupported");
    QTest::addColumn<QString>("summary");

    // A part whose count is zero is left out of the summary, but the imported count appears in
    // every row, even when it is 0.
    QTest::newRow("all parts") << 12 << 3 << 2 << u"导入 12 个，跳过 3 个重复，2 个不支持"_s;
    QTest::newRow("nothing skipped") << 4 << 0 << 0 << u"导入 4 个"_s;
    QTest::newRow("only duplicates") << 0 << 5 << 0 << u"导入 0 个，跳过 5 个重复"_s;
    QTest::newRow("only unsupported") << 1 << 0 << 7 << u"导入 1 个，7 个不支持"_s;
}

void TestSiteImport::summary()
{
    QFETCH(int, imported);
    QFETCH(int, duplicates);
    QFETCH(int, unsupported);
    QFETCH(QString, summary);
    ImportResult result;
    // summary() is given default-constructed sources; only how many there are shows in the text.
    result.sources.resize(imported);
    result.duplicates = duplicates;
    result.unsupported = unsupported;
    QCOMPARE(result.summary(), summary);
}

void TestSiteImport::importedListIsUsable()
{
    // What an import adds can always be saved and read back as a list.
    QList<Source> list = existing();
    // The fixtures are imported in turn, each into the list grown by the ones before it, so later
    // files meet earlier additions as duplicates.
    for (const QString &file :
         {u"import-own.json"_s, u"import-desktop.json"_s, u"import-tvbox.json"_s, u"import-apisite.json"_s}) {
        const Expected<ImportResult> result = importSites(fixture(file), list);
        QVERIFY(result);
        list += result.value().sources;
    }
    // Writing the grown list with sourceListBytes and parsing it back must give the same list, so
    // every imported key, address and type passes the list file's checks.
    const Expected<QList<Source>> read = parseSourceList(sourceListBytes(list));
    QVERIFY2(read, read ? "" : qPrintable(read.error().reason));
    QCOMPARE(read.value(), list);
}

// Keys used before, in the list or earlier in the file, get the first free
// "-n" suffix; a key that is itself such a suffixed key is no exception.
void TestSiteImport::repeatedKeys_data()
{
    QTest::addColumn<QStringList>("listKeys");
    QTest::addColumn<QStringList>("fileKeys");
    QTest::addColumn<QStringList>("keys");

    // Each row gives the keys already in the list, the keys in the file, and the keys the import
    // must assign.
    QTest::newRow("one key, three times")
        << QStringList() << QStringList{u"k"_s, u"k"_s, u"k"_s} << QStringList{u"k"_s, u"k-2"_s, u"k-3"_s};
    // Worked case: with k and k-2 taken, the first k becomes k-3; the file's own k-3 is then taken
    // and becomes k-3-2; the next k skips k, k-2 and k-3 and becomes k-4; the second k-3 becomes
    // k-3-3.
    QTest::newRow("suffixes already taken")
        << QStringList{u"k"_s, u"k-2"_s} << QStringList{u"k"_s, u"k-3"_s, u"k"_s, u"k-3"_s}
        << QStringList{u"k-3"_s, u"k-3-2"_s, u"k-4"_s, u"k-3-3"_s};
    // k-2 comes first and is kept as it is, so the following k's are assigned k, then k-3, then
    // k-4.
    QTest::newRow("a suffixed key before its plain one")
        << QStringList() << QStringList{u"k-2"_s, u"k"_s, u"k"_s, u"k"_s}
        << QStringList{u"k-2"_s, u"k"_s, u"k-3"_s, u"k-4"_s};
}

void TestSiteImport::repeatedKeys()
{
    QFETCH(QStringList, listKeys);
    QFETCH(QStringList, fileKeys);
    QFETCH(QStringList, keys);
    QList<Source> list;
    // List sources use list-<key> hosts, distinct from ownList's h<i> hosts, so only keys collide
    // and addresses never do.
    for (const QString &key : std::as_const(listKeys))
        list.append(api(key, key, SourceType::Json, u"http://list-"_s + key + u".example/api.php"_s));
    const Expected<ImportResult> result = importSites(ownList(fileKeys), list);
    QVERIFY(result);
    QStringList got;
    for (const Source &source : result.value().sources)
        got.append(source.key);
    QCOMPARE(got, keys);
}

// The list holds at most kMaxSources sources: an import adds what fits, in
// file order, and counts the rest. Addresses already in the list stay
// duplicates, also once the list is full.
void TestSiteImport::fullList_data()
{
    QTest::addColumn<int>("listSize");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("imported");
    QTest::addColumn<QString>("summary");

    // 20000 entries keyed "same" go into a list of 5: 995 fit up to the limit of 1000, and the
    // other 19005 are counted as over the limit.
    QTest::newRow("20000 entries of one key")
        << 5 << 20000 << 995 << u"导入 995 个，19005 个超出上限（最多 1000 个资源站）未导入"_s;
    QTest::newRow("exactly full") << 990 << 10 << 10 << u"导入 10 个"_s;
    QTest::newRow("one too many") << 990 << 11 << 10 << u"导入 10 个，1 个超出上限（最多 1000 个资源站）未导入"_s;
    // In a full list the file's first address is already present, so that entry counts as a
    // duplicate and the other 2 count as over the limit.
    QTest::newRow("already full") << 1000 << 3 << 0
                                  << u"导入 0 个，跳过 1 个重复，2 个超出上限（最多 1000 个资源站）未导入"_s;
}

void TestSiteImport::fullList()
{
    QFETCH(int, listSize);
    QFETCH(int, entries);
    QFETCH(int, imported);
    QFETCH(QString, summary);
    QList<Source> list = defaultSources();
    // Pads the default list with distinct JSON sources until it holds listSize sources.
    for (int i = int(list.size()); i < listSize; ++i)
        list.append(api(u"own%1"_s.arg(i), QString(), SourceType::Json, u"http://own%1.example/api.php"_s.arg(i)));
    // The file's first entry is already in a full list.
    if (listSize == kMaxSources)
        list.last().api = u"http://h0.example/api.php/provide/vod/"_s;
    // Every entry has the key "same" but its own h<i> address, so no entry is a duplicate by
    // address, and every entry after the first needs a new suffix.
    const Expected<ImportResult> result = importSites(ownList(QStringList(entries, u"same"_s)), list);
    QVERIFY(result);
    QCOMPARE(result.value().sources.size(), imported);
    QCOMPARE(result.value().summary(), summary);
    if (imported > 0) {
        QCOMPARE(result.value().sources.constFirst().key, u"same"_s);
        // Keys run same, same-2, same-3 and so on, so the last of n imported keys is same-n; for
        // example, 995 imported sources end at same-995.
        QCOMPARE(result.value().sources.constLast().key, imported == 1 ? u"same"_s : u"same-%1"_s.arg(imported));
    }
    list += result.value().sources;
    // The merged list must stay within kMaxSources and still parse as a valid list file.
    QVERIFY(list.size() <= kMaxSources);
    QVERIFY(parseSourceList(sourceListBytes(list)));
}

QTEST_APPLESS_MAIN(TestSiteImport)
#include "tst_siteimport.moc"
