// The search over a list of mixed sources: form sources beside API sources of
// both dialects, against the loopback server.
#include "fixtures.h"
#include "net/netpolicy.h"
#include "sampleapi.h"
#include "search/searchdriver.h"
#include "sources/api/apirequests.h"
#include "sources/form/resultparsers.h"
#include "sources/sourcecheck.h"
#include "sources/sourcelist.h"
#include "testproxy.h"
#include "testserver.h"

#include <QMap>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;
using sources::Source;
using sources::SourceState;
using sources::SourceType;

namespace {

// Builds `count` sample titles whose first field is the number as text and whose name is prefix
// plus number, e.g. titles("甲", 3) names them 甲1, 甲2, 甲3; category and time are fixed and the
// remaining fields are left empty.
QList<sources::SampleTitle> titles(const QString &prefix, int count)
{
    QList<sources::SampleTitle> list;
    for (int i = 1; i <= count; ++i)
        list.append({QString::number(i), prefix + QString::number(i), u"剧集"_s, u"2026-12-01"_s, {}, {}, {}, {}});
    return list;
}

Source api(const QString &key, SourceType type, const QString &host, bool enabled = true)
{
    const QString path = type == SourceType::Xml ? u"/api.php/provide/vod/at/xml/"_s : u"/api.php/provide/vod/"_s;
    return Source{key, key, type, 0, u"http://"_s + host + path, enabled};
}

// The recorded path holds only the path and query, so a placeholder scheme and host are put in
// front to let QUrl parse it; only the query is read afterwards, so the host never matters.
QUrlQuery queryOf(const RecordedRequest &request)
{
    return QUrlQuery(QUrl(u"http://x"_s + QString::fromLatin1(request.path)));
}

// What the driver emits, by the sources' positions.
class Recorder : public QObject
{
public:
    explicit Recorder(SearchDriver *driver)
    {
        // insert replaces any earlier rows for the same index, so names() depends on each emission
        // carrying the source's whole block; `order` keeps the arrival order of the blocks, one
        // entry per emission.
        connect(driver, &SearchDriver::engineRows, this, [this](int source, const QList<ResultRow> &rows) {
            rowsOf.insert(source, rows);
            order.append(source);
        });
        connect(driver, &SearchDriver::sourceFinished, this,
                [this](int source, const sources::SourceStatus &status, bool truncated) {
                    statusOf.insert(source, status);
                    truncatedOf.insert(source, truncated);
                });
        connect(driver, &SearchDriver::searchFinished, this, [this] { ++finished; });
    }

    // The names as the list shows them: blocks in list order.
    QStringList names() const
    {
        QStringList all;
        for (const QList<ResultRow> &rows : rowsOf) {
            for (const ResultRow &row : rows)
                all.append(row.name);
        }
        return all;
    }

    QMap<int, QList<ResultRow>> rowsOf;
    QMap<int, sources::SourceStatus> statusOf;
    QMap<int, bool> truncatedOf;
    QList<int> order;
    int finished = 0;
};

} // namespace

class TestSourceSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void mixedSourcesInListOrder();
    void pagesStopAtTheCap();
    void supersededApiSearch();
    void nothingEnabled();
    void answersInTheOtherDialect();
    void manySourcesWaitTheirTurn();

private:
    // One server serves every test; init() empties its handler responses and recorded requests so
    // that counts and handlers never carry over from one test to the next.
    TestServer m_server;
};

void TestSourceSearch::initTestCase()
{
    QVERIFY(m_server.listen());
    // The tests rely on requests for the .example hosts reaching this server with the host name
    // kept in RecordedRequest::host, which the handlers branch on.
    testproxy::through(m_server);
}

void TestSourceSearch::init()
{
    m_server.clearResponses();
    m_server.clearRequests();
}

void TestSourceSearch::cleanup()
{
    // Waits until every connection is closed, so a search that leaves a request hanging fails here
    // rather than spilling into the next test.
    QTRY_COMPARE(m_server.openConnections(), 0);
}

// Form and API sources answer in any order; the blocks stand in list order,
// API pages join their source's block, and a dead, a silent, a closed and a
// switched-off source cost the others nothing.
void TestSourceSearch::mixedSourcesInListOrder()
{
    // Long enough that no answer below, however slow the machine, comes near
    // it; only the silent source reaches it.
    const net::ScopedLimits shortWaits = net::ScopedLimits::withSilence(5000);
    const QByteArray engine0 = fixtures::bytes(u"search/engine0.html"_s);
    const QList<sources::SampleTitle> jsonTitles = titles(u"甲"_s, 5);
    const QList<sources::SampleTitle> xmlTitles = titles(u"乙"_s, 2);
    // The handler picks the answer by host; captured by value, so the fixture bytes and title
    // lists outlive this scope for as long as the server keeps the handler.
    m_server.setHandler([=](const RecordedRequest &request) {
        const QUrlQuery query = queryOf(request);
        // A first page carries no pg, so toInt gives 0 and qMax makes it 1.
        const int page = qMax(1, query.queryItemValue(u"pg"_s).toInt());
        TestResponse response;
        if (request.host == u"zy0.example"_s) {
            response = TestResponse::html(engine0);
            response.delayMs = 300; // the form answers last
        } else if (request.host == u"json.example"_s) {
            response = TestResponse::html(sources::sampleSearchAnswer(SourceType::Json, jsonTitles, {}, page, 2));
            // Page 1 waits 120 ms, page 2 80 ms and page 3 40 ms, so the later pages answer first;
            // with two titles per page the five titles span three pages (2, 2, 1).
            response.delayMs = 40 * (4 - page);
        } else if (request.host == u"xml.example"_s) {
            response = TestResponse::html(sources::sampleSearchAnswer(SourceType::Xml, xmlTitles, {}, page, 20));
        } else if (request.host == u"dead.example"_s) {
            // The connection breaks before the answer is whole.
            response = TestResponse::html(QByteArray(100, 'x'));
            response.closeAfter = 10;
            response.resetAfter = true;
        } else if (request.host == u"silent.example"_s) {
            // The only source that should reach the 5000 ms silence limit, hence TimedOut at index
            // 4.
            response.neverAnswer = true;
        } else if (request.host == u"closed.example"_s) {
            // A body that is neither JSON nor XML, which the status at index 6 reports as
            // NotApiAnswer.
            response = TestResponse::html("closed");
        } else {
            response = TestResponse::html("<html>unexpected</html>", 404);
        }
        return response;
    });

    // Index 1 is the first default source, the form one; index 3 is switched off, so seven entries
    // give six enabled sources.
    QList<Source> list{api(u"dead"_s, SourceType::Json, u"dead.example"_s),
                       sources::defaultSources().at(0),
                       api(u"json"_s, SourceType::Json, u"json.example"_s),
                       api(u"off"_s, SourceType::Json, u"off.example"_s, false),
                       api(u"silent"_s, SourceType::Xml, u"silent.example"_s),
                       api(u"xml"_s, SourceType::Xml, u"xml.example"_s),
                       api(u"closed"_s, SourceType::Json, u"closed.example"_s)};
    SearchDriver driver;
    driver.setSources(list);
    QCOMPARE(driver.enabledCount(), 6);
    Recorder recorder(&driver);
    driver.GlobalSearch(u"西游 记"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finished, 1, 60'000);

    // Index 3 is absent because the switched-off source is never searched; the dead, silent and
    // closed sources still emit a block, and it must be empty, since names() below holds none of
    // their rows.
    QCOMPARE(recorder.rowsOf.keys(), (QList<int>{0, 1, 2, 4, 5, 6}));
    // Expected names in list order: the form rows parsed from the same fixture, then the five JSON
    // titles, then the two XML titles.
    QStringList expected;
    for (const ResultRow &row : parseResultPage(0, QString::fromUtf8(engine0)))
        expected.append(row.name);
    for (const sources::SampleTitle &title : jsonTitles)
        expected.append(title.name);
    for (const sources::SampleTitle &title : xmlTitles)
        expected.append(title.name);
    QCOMPARE(recorder.names(), expected);
    // Links name the source and the hit.
    QCOMPARE(recorder.rowsOf.value(2).first().link, u"http://json.example/api.php/provide/vod/?ac=videolist&ids=1"_s);

    QCOMPARE(recorder.statusOf.value(0).state, SourceState::Refused);
    QCOMPARE(recorder.statusOf.value(1).state, SourceState::Answered);
    QCOMPARE(recorder.statusOf.value(2).state, SourceState::Answered);
    // Five hits gathered over the three JSON pages into one block.
    QCOMPARE(recorder.statusOf.value(2).hits, 5);
    QCOMPARE(recorder.statusOf.value(4).state, SourceState::TimedOut);
    QCOMPARE(recorder.statusOf.value(5).state, SourceState::Answered);
    QCOMPARE(recorder.statusOf.value(6).state, SourceState::NotApiAnswer);
    QVERIFY(!recorder.truncatedOf.value(2));

    // The JSON source was asked for its three pages, the keyword encoded as
    // in the form bodies; the switched-off source not at all.
    QStringList jsonPaths;
    for (const RecordedRequest &request : m_server.requests()) {
        QVERIFY(request.host != u"off.example"_s);
        if (request.host == u"json.example"_s) {
            QCOMPARE(request.method, QByteArray("GET"));
            jsonPaths.append(QString::fromLatin1(request.path));
        }
    }
    // Sorted because the three requests go out and arrive in an order set by timing; the first
    // page carries no pg, the later ones pg=2 and pg=3, and the space in the keyword is sent as
    // "+".
    jsonPaths.sort();
    QCOMPARE(jsonPaths, (QStringList{u"/api.php/provide/vod/?wd=%E8%A5%BF%E6%B8%B8+%E8%AE%B0"_s,
                                     u"/api.php/provide/vod/?wd=%E8%A5%BF%E6%B8%B8+%E8%AE%B0&pg=2"_s,
                                     u"/api.php/provide/vod/?wd=%E8%A5%BF%E6%B8%B8+%E8%AE%B0&pg=3"_s}));
}

// A page count of a billion asks five pages, no more.
void TestSourceSearch::pagesStopAtTheCap()
{
    // Every page claims a page count of a billion and holds one row named after its page number; a
    // request without pg counts as page 1.
    m_server.setHandler([](const RecordedRequest &request) {
        const QString page = queryOf(request).queryItemValue(u"pg"_s);
        return TestResponse::html(
            u"{\"code\":1,\"page\":1,\"pagecount\":1000000000,\"list\":[{\"vod_id\":1,\"vod_name\":\"第%1页\"}]}"_s
                .arg(page.isEmpty() ? u"1"_s : page)
                .toUtf8());
    });
    SearchDriver driver;
    driver.setSources({api(u"many"_s, SourceType::Json, u"many.example"_s)});
    Recorder recorder(&driver);
    driver.GlobalSearch(u"x"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finished, 1, 20'000);
    // One request per page up to the cap, five here, as the expected names show.
    QCOMPARE(int(m_server.requests().size()), sources::kMaxApiPages);
    QCOMPARE(recorder.names(), (QStringList{u"第1页"_s, u"第2页"_s, u"第3页"_s, u"第4页"_s, u"第5页"_s}));
}

// A new search drops the old one's API requests, its later pages included.
void TestSourceSearch::supersededApiSearch()
{
    // Only the OLD search's later pages (those with pg) never answer; every first page answers
    // with a page count of 2 and one row named after the keyword.
    m_server.setHandler([](const RecordedRequest &request) {
        const QUrlQuery query = queryOf(request);
        if (query.queryItemValue(u"wd"_s) == u"OLD"_s && query.hasQueryItem(u"pg"_s)) {
            TestResponse silent;
            silent.neverAnswer = true;
            return silent;
        }
        const QString name = query.queryItemValue(u"wd"_s);
        return TestResponse::html(
            u"{\"code\":1,\"pagecount\":2,\"list\":[{\"vod_id\":1,\"vod_name\":\"%1\"}]}"_s.arg(name).toUtf8());
    });
    SearchDriver driver;
    driver.setSources({api(u"a"_s, SourceType::Json, u"a.example"_s), api(u"b"_s, SourceType::Json, u"b.example"_s)});
    Recorder recorder(&driver);
    driver.GlobalSearch(u"OLD"_s);
    // Both OLD first pages have answered and their second pages are now left hanging; the new
    // search must close them, or cleanup() would fail.
    QTRY_COMPARE(m_server.openConnections(), 2); // both second pages wait
    driver.GlobalSearch(u"NEW"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finished, 1, 20'000);
    // Each source's NEW block holds its two pages, each page one row named NEW, so the two sources
    // give four names.
    QCOMPARE(recorder.names(), (QStringList{u"NEW"_s, u"NEW"_s, u"NEW"_s, u"NEW"_s}));
    // Only the NEW search's two blocks are emitted; the OLD search emits none.
    QCOMPARE(recorder.order.size(), 2);
}

// A list with nothing switched on ends its search at once, with no rows.
void TestSourceSearch::nothingEnabled()
{
    SearchDriver driver;
    driver.setSources({api(u"off"_s, SourceType::Json, u"off.example"_s, false)});
    QCOMPARE(driver.enabledCount(), 0);
    Recorder recorder(&driver);
    driver.GlobalSearch(u"x"_s);
    // QTRY accepts the finish whether it is signalled at once or from the event loop; no request
    // may reach the server.
    QTRY_COMPARE(recorder.finished, 1);
    QVERIFY(recorder.rowsOf.isEmpty());
    QVERIFY(m_server.requests().isEmpty());
}

// A source kept as JSON that answers in XML (and one the other way round) is
// read in the dialect it answers in, on every page; its status says so once.
// The check reads it the same way.
void TestSourceSearch::answersInTheOtherDialect()
{
    const QList<sources::SampleTitle> xmlTitles = titles(u"乙"_s, 3);
    const QList<sources::SampleTitle> jsonTitles = titles(u"甲"_s, 2);
    // The xml host answers XML after a leading newline at two titles per page (three titles, two
    // pages); the json host answers JSON at one per page (two pages); own.example answers an empty
    // JSON list.
    m_server.setHandler([=](const RecordedRequest &request) {
        const int page = qMax(1, queryOf(request).queryItemValue(u"pg"_s).toInt());
        if (request.host == u"xml.example"_s)
            return TestResponse::html("\n" + sources::sampleSearchAnswer(SourceType::Xml, xmlTitles, {}, page, 2));
        if (request.host == u"json.example"_s)
            return TestResponse::html(sources::sampleSearchAnswer(SourceType::Json, jsonTitles, {}, page, 1));
        return TestResponse::html(sources::sampleSearchAnswer(SourceType::Json, {}, {}, page, 1));
    });
    // Index 0 is stored as JSON but answers XML, index 1 the other way round, and index 2 answers
    // in its own dialect.
    const QList<Source> list{api(u"xml"_s, SourceType::Json, u"xml.example"_s),
                             api(u"json"_s, SourceType::Xml, u"json.example"_s),
                             api(u"own"_s, SourceType::Json, u"own.example"_s)};
    SearchDriver driver;
    driver.setSources(list);
    Recorder recorder(&driver);
    driver.GlobalSearch(u"西游记"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finished, 1, 20'000);

    QCOMPARE(recorder.rowsOf.value(0).size(), 3); // two pages, of two and of one
    qsizetype xmlRequests = 0;
    for (const RecordedRequest &request : m_server.requests())
        xmlRequests += request.host == u"xml.example"_s ? 1 : 0;
    // The second page is fetched too and is also read as XML.
    QCOMPARE(xmlRequests, 2);
    QCOMPARE(recorder.rowsOf.value(0).first().name, u"乙1"_s);
    QCOMPARE(recorder.statusOf.value(0).state, SourceState::Answered);
    QCOMPARE(recorder.statusOf.value(0).otherDialect, std::optional(SourceType::Xml));
    QVERIFY(recorder.statusOf.value(0).text().endsWith(u" ms（应答为 XML）"_s));
    // Two pages were read as XML, yet the note appears once.
    QCOMPARE(recorder.statusOf.value(0).text().count(u"XML"_s), 1);
    QCOMPARE(recorder.rowsOf.value(1).size(), 2);
    QCOMPARE(recorder.statusOf.value(1).otherDialect, std::optional(SourceType::Json));
    QCOMPARE(recorder.statusOf.value(2).state, SourceState::Answered);
    QCOMPARE(recorder.statusOf.value(2).otherDialect, std::nullopt);

    // The source check runs over the same list and must detect the same dialects, keyed by source
    // index.
    sources::SourceCheck check;
    QMap<int, sources::SourceStatus> checked;
    connect(&check, &sources::SourceCheck::checked, &check,
            [&checked](int source, const sources::SourceStatus &status) { checked.insert(source, status); });
    QSignalSpy finished(&check, &sources::SourceCheck::finished);
    check.start(list);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20'000);
    QCOMPARE(checked.value(0).state, SourceState::Answered);
    QCOMPARE(checked.value(0).otherDialect, std::optional(SourceType::Xml));
    QCOMPARE(checked.value(1).otherDialect, std::optional(SourceType::Json));
    QCOMPARE(checked.value(2).otherDialect, std::nullopt);
}

// A list of many sources keeps at most 64 requests open at once; the rest
// wait and start as earlier ones end. Every source is asked once, and the
// blocks still stand in list order.
void TestSourceSearch::manySourcesWaitTheirTurn()
{
    constexpr int kSources = 150;
    constexpr int kLimit = 64;
    m_server.setHandler([](const RecordedRequest &request) {
        TestResponse response = TestResponse::html(
            u"{\"code\":1,\"pagecount\":1,\"list\":[{\"vod_id\":1,\"vod_name\":\"%1\"}]}"_s.arg(request.host).toUtf8());
        // Every answer waits on the server until releaseHeld(), so open requests pile up to
        // whatever limit the driver keeps.
        response.held = true;
        return response;
    });
    int mostOpen = 0;
    connect(&m_server, &TestServer::requestReceived, this,
            [this, &mostOpen] { mostOpen = qMax(mostOpen, m_server.heldCount() + 1); });
    QList<Source> list;
    QStringList expected;
    for (int i = 0; i < kSources; ++i) {
        list.append(api(u"s%1"_s.arg(i), SourceType::Json, u"s%1.example"_s.arg(i)));
        expected.append(u"s%1.example"_s.arg(i));
    }
    SearchDriver driver;
    driver.setSources(list);
    Recorder recorder(&driver);
    driver.GlobalSearch(u"x"_s);

    // With nothing released, the held count stops at the limit.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), kLimit, 20'000);
    // Releases the held batch, then waits until more requests are held or the search ends;
    // repeating this drains all 150 sources.
    while (recorder.finished == 0) {
        m_server.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(m_server.heldCount() > 0 || recorder.finished == 1, 20'000);
    }
    // Disconnects the lambda, which refers to the local mostOpen, before the test returns.
    m_server.disconnect(this);
    // Equal, not just at most: the limit is reached and never passed.
    QCOMPARE(mostOpen, kLimit);
    QCOMPARE(int(m_server.requests().size()), kSources);
    // Each row is named after its host, so the names come out in the sources' list order.
    QCOMPARE(recorder.names(), expected);
    for (const sources::SourceStatus &status : std::as_const(recorder.statusOf))
        QCOMPARE(status.state, SourceState::Answered);
}

// GUILESS gives a QCoreApplication, whose event loop the sockets and QTRY waits need.
QTEST_GUILESS_MAIN(TestSourceSearch)
#include "tst_sourcesearch.moc"
