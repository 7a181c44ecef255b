/*
 * Tests how makeSourceKind turns a Source into a kind object that builds search, detail and check
 * requests and parses their answers. JSON and XML API sources get GET addresses from
 * apiSearchAddress, apiDetailLink and apiCheckAddress. Form sources post an engine's form and
 * reuse that engine's page parsers, with links moved onto the source's own site. pagesToFetch
 * limits how many API pages are fetched, and sourceOfLink finds which source in a list owns a
 * detail link.
 */
#include "sources/api/apirequests.h"
#include "sources/sourcekind.h"
#include "sources/sourcelist.h"

#include "sources/form/detailparsers.h"
#include "sources/form/engines.h"
#include "sources/form/resultparsers.h"
#include "text/urlencode.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace sources;

namespace {

QByteArray fixture(const QString &name)
{
    // Reads a fixture by path under the fixtures root; a missing file stops the whole run.
    QFile file(QStringLiteral(MORLAVI_FIXTURES) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

const QString kJsonApi = u"http://api0.example/api.php/provide/vod/"_s;
const QString kXmlApi = u"http://api1.example/api.php/provide/vod/at/xml/"_s;
// This API address already has a query, so further parameters must be joined with '&' rather than
// '?'.
const QString kOldApi = u"http://old.example/inc/api.php?ac=list&at=xml"_s;

QList<Source> mixedList()
{
    // Besides the defaults, the list holds two sources whose addresses share a prefix, kJsonApi
    // and kJsonApi + "more/", to test which of them owns a link.
    return defaultSources()
           + QList<Source>{{u"json"_s, u"J"_s, SourceType::Json, 0, kJsonApi, true},
                           {u"xml"_s, u"X"_s, SourceType::Xml, 0, kXmlApi, true},
                           {u"old"_s, u"O"_s, SourceType::Xml, 0, kOldApi, true},
                           {u"deeper"_s, u"D"_s, SourceType::Json, 0, kJsonApi + u"more/"_s, true},
                           {u"mirror"_s, u"M"_s, SourceType::Form, 1, u"http://mirror.example"_s, true}};
}

} // namespace

class TestSourceKind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void apiAddresses_data();
    void apiAddresses();
    void pages_data();
    void pages();
    void apiKinds();
    void builtInFormKinds_data();
    void builtInFormKinds();
    void otherFormSites();
    void linkOwner_data();
    void linkOwner();
};

void TestSourceKind::apiAddresses_data()
{
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("check");

    // The keyword is percent-encoded as UTF-8; page 1 adds no pg parameter, while page 3 adds
    // pg=3.
    QTest::newRow("json, first page") << kJsonApi << u"西游记"_s << 1 << kJsonApi + u"?wd=%E8%A5%BF%E6%B8%B8%E8%AE%B0"_s
                                      << kJsonApi + u"?ac=videolist&ids=42"_s << kJsonApi + u"?ac=list&pg=1"_s;
    QTest::newRow("xml, third page") << kXmlApi << u"abc"_s << 3 << kXmlApi + u"?wd=abc&pg=3"_s
                                     << kXmlApi + u"?ac=videolist&ids=42"_s << kXmlApi + u"?ac=list&pg=1"_s;
    QTest::newRow("address with a query") << kOldApi << u"abc"_s << 2 << kOldApi + u"&wd=abc&pg=2"_s
                                          << kOldApi + u"&ac=videolist&ids=42"_s << kOldApi + u"&ac=list&pg=1"_s;
    // Page 0 acts like page 1 and adds no pg; an empty keyword still yields "wd=" with nothing
    // after it.
    QTest::newRow("empty keyword") << kJsonApi << QString() << 0 << kJsonApi + u"?wd="_s
                                   << kJsonApi + u"?ac=videolist&ids=42"_s << kJsonApi + u"?ac=list&pg=1"_s;
}

void TestSourceKind::apiAddresses()
{
    QFETCH(QString, api);
    QFETCH(QString, keyword);
    QFETCH(int, page);
    QFETCH(QString, search);
    QFETCH(QString, detail);
    QFETCH(QString, check);

    QCOMPARE(apiSearchAddress(api, keyword, page), search);
    QCOMPARE(apiDetailLink(api, u"42"_s), detail);
    QCOMPARE(apiCheckAddress(api), check);

    // The kind is built as Json even for the XML addresses, and the requests still match, so they
    // follow the address alone.
    const std::unique_ptr<SourceKind> kind = makeSourceKind({u"k"_s, u"k"_s, SourceType::Json, 0, api, true});
    // An empty body marks a GET, which isPost() confirms.
    QCOMPARE(kind->searchRequest(keyword, page), (SourceRequest{search, {}}));
    QVERIFY(!kind->searchRequest(keyword, page).isPost());
    // detailRequest uses the link it is given unchanged as the address.
    QCOMPARE(kind->detailRequest(detail), (SourceRequest{detail, {}}));
    QCOMPARE(kind->checkRequest(), (SourceRequest{check, {}}));
}

void TestSourceKind::pages_data()
{
    QTest::addColumn<qint64>("pageCount");
    QTest::addColumn<int>("pages");
    // A missing or negative page count still fetches one page, and very large counts are capped at
    // kMaxApiPages.
    QTest::newRow("none said") << qint64(0) << 1;
    QTest::newRow("negative") << qint64(-3) << 1;
    QTest::newRow("one") << qint64(1) << 1;
    QTest::newRow("three") << qint64(3) << 3;
    QTest::newRow("five") << qint64(5) << 5;
    QTest::newRow("10^9") << qint64(1000000000) << kMaxApiPages;
}

void TestSourceKind::pages()
{
    QFETCH(qint64, pageCount);
    QFETCH(int, pages);
    QCOMPARE(pagesToFetch(pageCount), pages);
}

void TestSourceKind::apiKinds()
{
    const QByteArray json = R"({"code":1,"pagecount":2,"list":[{"vod_id":7,"vod_name":"a","vod_remarks":"b"}]})";
    const QByteArray xml =
        R"(<rss><list pagecount="2"><video><id>7</id><name>a</name><note>b</note></video></list></rss>)";

    const std::unique_ptr<SourceKind> jsonKind = makeSourceKind({u"j"_s, u"J"_s, SourceType::Json, 0, kJsonApi, true});
    const std::unique_ptr<SourceKind> xmlKind = makeSourceKind({u"x"_s, u"X"_s, SourceType::Xml, 0, kXmlApi, true});
    QCOMPARE(jsonKind->source().key, u"j"_s);

    const SearchAnswer fromJson = jsonKind->parseSearch(json);
    QVERIFY(fromJson.isApiAnswer());
    QCOMPARE(fromJson.pageCount, 2);
    // The row name joins vod_name and vod_remarks as "a [b]", and the link is the API detail link
    // for id 7.
    QCOMPARE(fromJson.rows, (QList<ResultRow>{{u"a [b]"_s, {}, {}, kJsonApi + u"?ac=videolist&ids=7"_s}}));
    const SearchAnswer fromXml = xmlKind->parseSearch(xml);
    QCOMPARE(fromXml.rows, (QList<ResultRow>{{u"a [b]"_s, {}, {}, kXmlApi + u"?ac=videolist&ids=7"_s}}));

    // Each kind reads its own dialect only.
    QVERIFY(!jsonKind->parseSearch(xml).isApiAnswer());
    QVERIFY(!xmlKind->parseSearch(json).isApiAnswer());
    QVERIFY(!jsonKind->parseDetail(xml).isApiAnswer());
    // XML parseDetail takes the video's name as its title.
    QCOMPARE(xmlKind->parseDetail(xml).title, u"a"_s);
}

void TestSourceKind::builtInFormKinds_data()
{
    QTest::addColumn<int>("engine");
    for (int engine = 0; engine < kEngineCount; ++engine)
        QTest::addRow("engine %d", engine) << engine;
}

void TestSourceKind::builtInFormKinds()
{
    QFETCH(int, engine);
    // Default source number engine is the built-in site for that engine.
    const Source source = defaultSources().at(engine);
    const std::unique_ptr<SourceKind> kind = makeSourceKind(source);

    // The engine's own form post, page and parsers, unchanged.
    const SourceRequest search = kind->searchRequest(u"西游记"_s, 1);
    QVERIFY(search.isPost());
    QCOMPARE(search.address, searchFormAddress(engine));
    QCOMPARE(search.body, requestBody(engine, UrlEncodeUtf8(u"西游记"_s)).toUtf8());
    // Form sources ignore the page argument: page 2 gives the same request as page 1.
    QCOMPARE(kind->searchRequest(u"西游记"_s, 2), search);
    QCOMPARE(kind->checkRequest().address, searchFormAddress(engine));

    const QByteArray resultPage = fixture(u"search/engine%1.html"_s.arg(engine));
    const SearchAnswer answer = kind->parseSearch(resultPage);
    QVERIFY(answer.isApiAnswer());
    // A form result page counts as a single page.
    QCOMPARE(answer.pageCount, 1);
    QVERIFY(!answer.rows.isEmpty());
    QCOMPARE(answer.rows, parseResultPage(engine, QString::fromUtf8(resultPage)));

    const QByteArray detailPage = fixture(u"detail/engine%1.html"_s.arg(engine));
    const DetailAnswer detail = kind->parseDetail(detailPage);
    QCOMPARE(detail.page, parseDetailPage(engine, QString::fromUtf8(detailPage)));
    const QString link = answer.rows.first().link;
    QCOMPARE(kind->detailRequest(link), (SourceRequest{link, {}}));
    // The engine's own links map back to its default source index.
    QCOMPARE(sourceOfLink(defaultSources(), link), engine);
}

void TestSourceKind::otherFormSites()
{
    // Another site with an engine's layout: its own form address, and links on its own site.
    for (int engine = 0; engine < kEngineCount; ++engine) {
        const Source mirror{u"m"_s, u"M"_s, SourceType::Form, engine, u"http://mirror.example"_s, true};
        const std::unique_ptr<SourceKind> kind = makeSourceKind(mirror);
        // Another site using any engine's layout posts to that site's /index.php?m=vod-search.
        QCOMPARE(kind->searchRequest(u"a"_s, 1).address, u"http://mirror.example/index.php?m=vod-search"_s);
        // The keyword "a" needs no encoding, so the body equals requestBody built from the raw
        // keyword.
        QCOMPARE(kind->searchRequest(u"a"_s, 1).body, requestBody(engine, u"a"_s).toUtf8());

        const QByteArray resultPage = fixture(u"search/engine%1.html"_s.arg(engine));
        const QList<ResultRow> own = parseResultPage(engine, QString::fromUtf8(resultPage));
        const QList<ResultRow> rows = kind->parseSearch(resultPage).rows;
        QCOMPARE(rows.size(), own.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).name, own.at(i).name);
            QVERIFY(own.at(i).link.startsWith(siteAddress(engine)));
            QCOMPARE(rows.at(i).link, u"http://mirror.example"_s + own.at(i).link.sliced(siteAddress(engine).size()));
        }
    }
}

void TestSourceKind::linkOwner_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("key"); // empty: none

    QTest::newRow("engine 2") << u"http://zy2.example/?m=vod-detail-id-5.html"_s << u"zy2"_s;
    QTest::newRow("json api") << apiDetailLink(kJsonApi, u"5"_s) << u"json"_s;
    QTest::newRow("xml api") << apiDetailLink(kXmlApi, u"5"_s) << u"xml"_s;
    QTest::newRow("api with a query") << apiDetailLink(kOldApi, u"5"_s) << u"old"_s;
    // Both kJsonApi and kJsonApi + "more/" match this link, and the longer address wins.
    QTest::newRow("longest api wins") << apiDetailLink(kJsonApi + u"more/"_s, u"5"_s) << u"deeper"_s;
    QTest::newRow("other form site") << u"http://mirror.example/vod/5.html"_s << u"mirror"_s;
    // An engine's site address found inside another URL, here in its query, still assigns the link
    // to that engine.
    QTest::newRow("engine site inside the link") << u"https://cache.example/?u=http://zy3.example/x"_s << u"zy3"_s;
    // A link that no source owns gives a negative index, which shows here as an empty key.
    QTest::newRow("unknown") << u"http://gone.example/api.php?ac=videolist&ids=5"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSourceKind::linkOwner()
{
    QFETCH(QString, link);
    QFETCH(QString, key);
    const QList<Source> list = mixedList();
    const qsizetype index = sourceOfLink(list, link);
    QCOMPARE(index < 0 ? QString() : list.at(index).key, key);
}

QTEST_GUILESS_MAIN(TestSourceKind)
#include "tst_sourcekind.moc"
