#include "net/netpolicy.h"
#include "parsegate.h"
#include "search/searchdriver.h"
#include "sources/form/engines.h"
#include "sources/form/resultparsers.h"
#include "testproxy.h"
#include "testserver.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

using namespace Qt::Literals::StringLiterals;

char *toString(const ResultRow &row)
{
    return QTest::toString(u"{"_s + row.name + u" | "_s + row.category + u" | "_s + row.updateTime + u" | "_s + row.link
                           + u"}"_s);
}

namespace {

using Rows = QList<ResultRow>;

const QByteArray kFormPath = "/index.php?m=vod-search";

QByteArray fixtureBytes(int engine)
{
    QFile file(QStringLiteral(MORLAVI_FIXTURES "/search/engine%1.html").arg(engine));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture for engine %d", engine);
    return file.readAll();
}

Rows fixtureRows(int engine)
{
    return parseResultPage(engine, QString::fromUtf8(fixtureBytes(engine)));
}

int engineOfHost(const QString &host)
{
    for (int engine = 0; engine < kEngineCount; ++engine) {
        if (u"http://"_s + host == siteAddress(engine))
            return engine;
    }
    return -1;
}

// A page of the engine's own kind whose every hit is named `name`.
QByteArray pageOf(int engine, const QString &name, int hits)
{
    QString page;
    if (engine == 0) {
        page = u"<table><!--影片列表开始-->\n"_s;
        for (int i = 0; i < hits; ++i)
            page += u"<tr><td><a href=\"/v/%1.html\" target=\"_blank\">"_s.arg(i) + name + u"</a></td></tr>\n"_s;
        page += u"<!--影片列表结束--></table>"_s;
    } else {
        page = u"<ul><li><span>更新时间</span></li>\n"_s;
        for (int i = 0; i < hits; ++i)
            page += u"<li><span><a href=\"/v/%1.html\" target=\"_blank\">"_s.arg(i) + name + u"</a></span></li>\n"_s;
        page += u"</ul><div class=\"pages\"></div>"_s;
    }
    return page.toUtf8();
}

// Everything a driver emits, in order, and the result list as the window
// keeps it: each engine's rows inserted at that engine's place.
class Recorder : public QObject
{
public:
    struct Event
    {
        enum Kind { Rows, Answered, Finished } kind;
        int engine = -1;
        QList<ResultRow> rows;
        int count = 0;
    };

    explicit Recorder(SearchDriver *driver)
    {
        connect(driver, &SearchDriver::engineRows, this, [this](int engine, const QList<ResultRow> &rows) {
            events.append({Event::Rows, engine, rows, 0});
            qsizetype at = 0;
            for (int before = 0; before < engine; ++before)
                at += counts[before];
            list = list.first(at) + rows + list.sliced(at);
            counts[engine] += rows.size();
        });
        connect(driver, &SearchDriver::engineAnswered, this, [this](int engine, int count) {
            events.append({Event::Answered, engine, {}, count});
        });
        connect(driver, &SearchDriver::searchFinished, this, [this] { events.append({Event::Finished, -1, {}, 0}); });
    }

    int answeredCount() const
    {
        return int(
            std::count_if(events.cbegin(), events.cend(), [](const Event &e) { return e.kind == Event::Answered; }));
    }
    int finishedCount() const
    {
        return int(
            std::count_if(events.cbegin(), events.cend(), [](const Event &e) { return e.kind == Event::Finished; }));
    }
    bool answered(int engine) const
    {
        return std::any_of(events.cbegin(), events.cend(),
                           [engine](const Event &e) { return e.kind == Event::Answered && e.engine == engine; });
    }

    QList<Event> events;
    QList<ResultRow> list;
    std::array<qsizetype, kEngineCount> counts{};
};

// The events of one complete search: per engine its rows and right after
// them its count, each engine once, then the end.
void checkCompleteSearch(const Recorder &recorder, const std::array<Rows, kEngineCount> &expected)
{
    const auto &events = recorder.events;
    QCOMPARE(events.size(), 2 * kEngineCount + 1);
    QList<int> order;
    for (int i = 0; i < 2 * kEngineCount; i += 2) {
        const Recorder::Event &rows = events.at(i);
        const Recorder::Event &answered = events.at(i + 1);
        QCOMPARE(rows.kind, Recorder::Event::Rows);
        QCOMPARE(answered.kind, Recorder::Event::Answered);
        QCOMPARE(answered.engine, rows.engine);
        QVERIFY(rows.engine >= 0 && rows.engine < kEngineCount);
        QVERIFY(!order.contains(rows.engine));
        order.append(rows.engine);
        QCOMPARE(rows.rows, expected.at(rows.engine));
        QCOMPARE(answered.count, expected.at(rows.engine).size());
    }
    QCOMPARE(events.last().kind, Recorder::Event::Finished);
    Rows grouped;
    for (const Rows &rows : expected)
        grouped += rows;
    QCOMPARE(recorder.list, grouped);
}

} // namespace

class TestSearchDriver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void postsOfEachEngine_data();
    void postsOfEachEngine();
    void postsAllEnginesAtOnce();
    void cookieStaysFixed();
    void searchesShareOneManager();
    void rowsGroupedByEngine_data();
    void rowsGroupedByEngine();
    void answersOfAnyKind_data();
    void answersOfAnyKind();
    void deadEngineDoesNotHoldBackOthers_data();
    void deadEngineDoesNotHoldBackOthers();
    void deadEngineTimesOut();
    void newSearchSupersedesOld();
    void supersededWhileParsing();
    void newSearchFromSlot();
    void cancelStopsEverything();
    void destroyedFromSlot();
    void destroyedWhileParsing();
    void failingParseGivesNoRows();

private:
    void serve(int engine, const TestResponse &response);
    void serveFixtures(const std::array<int, kEngineCount> &delays = {});

    TestServer m_server;
};

void TestSearchDriver::initTestCase()
{
    QVERIFY(m_server.listen());
    // The engines' fixed addresses reach the loopback server through it as proxy.
    testproxy::through(m_server);
}

void TestSearchDriver::init()
{
    m_server.clearResponses();
    m_server.clearRequests();
}

void TestSearchDriver::cleanup()
{
    // Nothing of a test may leave a connection behind.
    QTRY_COMPARE(m_server.openConnections(), 0);
}

void TestSearchDriver::serve(int engine, const TestResponse &response)
{
    m_server.setResponse(u"zy%1.example"_s.arg(engine), kFormPath, response);
}

void TestSearchDriver::serveFixtures(const std::array<int, kEngineCount> &delays)
{
    for (int engine = 0; engine < kEngineCount; ++engine) {
        TestResponse response = TestResponse::html(fixtureBytes(engine));
        response.delayMs = delays.at(engine);
        serve(engine, response);
    }
}

void TestSearchDriver::postsOfEachEngine_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("chinese") << u"流浪地球"_s << QByteArray("%E6%B5%81%E6%B5%AA%E5%9C%B0%E7%90%83");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("form characters are escaped") << u"a b&c=d%e+f#"_s << QByteArray("a+b%26c%3Dd%25e%2Bf%23");
    QTest::newRow("two-byte character") << u"é"_s << QByteArray("%C3%A9");
    QTest::newRow("outside sixteen bits") << u"😀"_s << QByteArray("%F0%9F%98%80");
    QTest::newRow("nul character") << u"a\0b"_s << QByteArray("a%00b");
    QTest::newRow("long keyword") << QString(20'000, u'中') << QByteArray("%E4%B8%AD").repeated(20'000);
}

// The form post of every engine, byte for byte, with its headers in order.
void TestSearchDriver::postsOfEachEngine()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, encoded);
    serveFixtures();
    SearchDriver driver;
    QSignalSpy finished(&driver, &SearchDriver::searchFinished);
    driver.GlobalSearch(keyword);
    QVERIFY(driver.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20'000);
    QVERIFY(!driver.isRunning());

    QList<RecordedRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), kEngineCount);
    std::sort(requests.begin(), requests.end(),
              [](const RecordedRequest &a, const RecordedRequest &b) { return a.host < b.host; });
    for (int engine = 0; engine < kEngineCount; ++engine) {
        const RecordedRequest &request = requests.at(engine);
        QCOMPARE(engineOfHost(request.host), engine);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, kFormPath);
        const QByteArray body = "wd=" + encoded + (engine == 0 ? "" : "&submit=search");
        QCOMPARE(request.body, body);
        QCOMPARE(request.header("Content-Length"), QByteArray::number(body.size()));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.header("Cookie"), QByteArray("ASPSESSIONIDAQACTAQB=MWQRTZBNXCLEYUVSGDPFAKOI;"));
        QVERIFY(request.header("Referer").isEmpty());

        // Content-Length, Content-Type, Referer (when it goes on the wire at
        // all, being empty), Cookie: in this order among the headers.
        QList<QByteArray> names;
        for (const QByteArray &name : request.headerNames())
            names.append(name.toLower());
        QList<qsizetype> positions;
        for (const QByteArray name : {"content-length", "content-type", "referer", "cookie"}) {
            const qsizetype at = names.indexOf(name);
            QVERIFY2(at >= 0 || name == "referer", name.constData());
            QCOMPARE(names.count(name), at >= 0 ? 1 : 0);
            if (at >= 0)
                positions.append(at);
        }
        QVERIFY(std::is_sorted(positions.cbegin(), positions.cend()));
    }
}

// With no engine answering, all four posts still arrive: nobody waits for
// anybody.
void TestSearchDriver::postsAllEnginesAtOnce()
{
    TestResponse silent;
    silent.neverAnswer = true;
    for (int engine = 0; engine < kEngineCount; ++engine)
        serve(engine, silent);
    SearchDriver driver;
    Recorder recorder(&driver);
    driver.GlobalSearch(u"三体"_s);
    QTRY_COMPARE(m_server.requests().size(), kEngineCount);
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(driver.isRunning());
    driver.cancel();
}

// A driver makes no access manager of its own; every search goes through
// the process's one.
void TestSearchDriver::searchesShareOneManager()
{
    serveFixtures();
    SearchDriver driver;
    QVERIFY(driver.findChildren<QNetworkAccessManager *>().isEmpty());
    for (int i = 0; i < 2; ++i) {
        Recorder recorder(&driver);
        driver.GlobalSearch(u"地球"_s);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.finishedCount(), 1, 20'000);
        QVERIFY(driver.findChildren<QNetworkAccessManager *>().isEmpty());
        QCOMPARE(net::liveManagers(), 1);
    }
}

// Whatever cookies the engines hand out, every post carries the one fixed
// session cookie.
void TestSearchDriver::cookieStaysFixed()
{
    for (int engine = 0; engine < kEngineCount; ++engine) {
        TestResponse response = TestResponse::html(fixtureBytes(engine));
        response.headers.append(
            qMakePair(QByteArray("Set-Cookie"), QByteArray("ASPSESSIONIDAQACTAQB=CHANGEDBYTHESERVERXXXXXX; path=/")));
        response.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("visited=1; path=/")));
        serve(engine, response);
    }
    SearchDriver driver;
    QSignalSpy finished(&driver, &SearchDriver::searchFinished);
    for (int search = 1; search <= 2; ++search) {
        driver.GlobalSearch(u"繁花"_s);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), search, 20'000);
    }
    const QList<RecordedRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 2 * kEngineCount);
    for (const RecordedRequest &request : requests) {
        QCOMPARE(request.header("Cookie"), QByteArray("ASPSESSIONIDAQACTAQB=MWQRTZBNXCLEYUVSGDPFAKOI;"));
        QCOMPARE(request.headerNames().count("Cookie"), 1);
    }
}

void TestSearchDriver::rowsGroupedByEngine_data()
{
    QTest::addColumn<QList<int>>("delays"); // milliseconds, per engine

    QTest::newRow("in index order") << QList<int>{0, 100, 200, 300};
    QTest::newRow("reverse order") << QList<int>{300, 200, 100, 0};
    QTest::newRow("shuffled") << QList<int>{200, 0, 300, 100};
    QTest::newRow("shuffled again") << QList<int>{100, 300, 0, 200};
    QTest::newRow("all at once") << QList<int>{0, 0, 0, 0};
}

// However the answers are timed, each engine's rows arrive once, in page
// order, and end up grouped 0, 1, 2, 3 in the list.
void TestSearchDriver::rowsGroupedByEngine()
{
    QFETCH(QList<int>, delays);
    serveFixtures({delays.at(0), delays.at(1), delays.at(2), delays.at(3)});
    SearchDriver driver;
    Recorder recorder(&driver);
    driver.GlobalSearch(u"地球"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finishedCount(), 1, 20'000);
    checkCompleteSearch(recorder, {fixtureRows(0), fixtureRows(1), fixtureRows(2), fixtureRows(3)});
}

void TestSearchDriver::answersOfAnyKind_data()
{
    QTest::addColumn<TestResponse>("response"); // of engine 1; the others answer their sample page
    QTest::addColumn<Rows>("rows");

    const QByteArray page = pageOf(1, u"甲"_s, 2);
    const Rows pageRows = parseResultPage(1, QString::fromUtf8(page));

    QTest::newRow("error status with a page") << TestResponse::html(page, 500) << pageRows;
    QTest::newRow("empty answer") << TestResponse::html({}) << Rows{};
    TestResponse cut = TestResponse::html(page);
    cut.closeAfter = page.size() / 2;
    cut.resetAfter = true;
    QTest::newRow("connection cut") << cut << Rows{};
    TestResponse shortBody = TestResponse::html(page);
    shortBody.length = TestResponse::Length::Custom;
    shortBody.customLength = QByteArray::number(page.size() * 2);
    shortBody.closeAfter = page.size();
    QTest::newRow("body shorter than announced") << shortBody << Rows{};
    TestResponse unannounced = TestResponse::html(page);
    unannounced.length = TestResponse::Length::Omit;
    QTest::newRow("no length, ends with the connection") << unannounced << pageRows;
    TestResponse dripped = TestResponse::html(page);
    dripped.dripMs = 1;
    dripped.dripBytes = 97;
    QTest::newRow("dripped") << dripped << pageRows;
    QTest::newRow("bytes that are not UTF-8")
        << TestResponse::html(QByteArray(page).replace("甲", "\xFF\xFE"))
        << parseResultPage(1, QString::fromUtf8(QByteArray(page).replace("甲", "\xFF\xFE")));
    const QByteArray big = pageOf(1, u"大页"_s, 20'000);
    QVERIFY(big.size() >= SearchDriver::kBackgroundParseBytes);
    QTest::newRow("large page, cut off the window's thread")
        << TestResponse::html(big) << parseResultPage(1, QString::fromUtf8(big));
    QTest::newRow("redirect elsewhere") << TestResponse::redirect("ftp://zy1.example/x") << Rows{};
}

// Whatever one engine answers, the search ends with every engine answered;
// a failed engine simply has no rows.
void TestSearchDriver::answersOfAnyKind()
{
    QFETCH(TestResponse, response);
    QFETCH(Rows, rows);
    serveFixtures();
    serve(1, response);
    SearchDriver driver;
    Recorder recorder(&driver);
    driver.GlobalSearch(u"甲"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finishedCount(), 1, 20'000);
    checkCompleteSearch(recorder, {fixtureRows(0), rows, fixtureRows(2), fixtureRows(3)});
}

void TestSearchDriver::deadEngineDoesNotHoldBackOthers_data()
{
    QTest::addColumn<int>("dead");
    for (int engine = 0; engine < kEngineCount; ++engine)
        QTest::addRow("engine %d silent", engine) << engine;
}

// The live engines' rows are all in place while the silent one still keeps
// the search open.
void TestSearchDriver::deadEngineDoesNotHoldBackOthers()
{
    QFETCH(int, dead);
    serveFixtures();
    TestResponse silent;
    silent.neverAnswer = true;
    serve(dead, silent);
    SearchDriver driver;
    Recorder recorder(&driver);
    driver.GlobalSearch(u"地球"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.answeredCount(), kEngineCount - 1, 20'000);
    QVERIFY(!recorder.answered(dead));
    QCOMPARE(recorder.finishedCount(), 0);
    QVERIFY(driver.isRunning());
    Rows grouped;
    for (int engine = 0; engine < kEngineCount; ++engine) {
        if (engine != dead)
            grouped += fixtureRows(engine);
    }
    QCOMPARE(recorder.list, grouped);
    driver.cancel();
    QVERIFY(!driver.isRunning());
}

// A silent engine ends the search when its time is up, with no rows.
void TestSearchDriver::deadEngineTimesOut()
{
    // Short for a test, and still far beyond what the other engines need on
    // a busy machine.
    const net::ScopedLimits shortWaits = net::ScopedLimits::withSilence(3000);
    serveFixtures();
    TestResponse silent;
    silent.neverAnswer = true;
    serve(0, silent);
    SearchDriver driver;
    Recorder recorder(&driver);
    driver.GlobalSearch(u"地球"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finishedCount(), 1, 60'000);
    checkCompleteSearch(recorder, {Rows{}, fixtureRows(1), fixtureRows(2), fixtureRows(3)});
}

// The old search's posts are cancelled on the wire and nothing of it shows.
void TestSearchDriver::newSearchSupersedesOld()
{
    m_server.setHandler([](const RecordedRequest &request) {
        const int engine = engineOfHost(request.host);
        if (request.body.contains("OLD")) {
            TestResponse silent;
            silent.neverAnswer = true;
            return silent;
        }
        return TestResponse::html(pageOf(engine, u"新"_s, engine + 1));
    });
    SearchDriver driver;
    Recorder recorder(&driver);
    driver.GlobalSearch(u"OLD"_s);
    QTRY_COMPARE(m_server.requests().size(), kEngineCount);
    QCOMPARE(m_server.openConnections(), kEngineCount);
    driver.GlobalSearch(u"NEW"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finishedCount(), 1, 20'000);
    std::array<Rows, kEngineCount> expected;
    for (int engine = 0; engine < kEngineCount; ++engine)
        expected[engine] = parseResultPage(engine, QString::fromUtf8(pageOf(engine, u"新"_s, engine + 1)));
    checkCompleteSearch(recorder, expected);
    // The old posts were aborted, so their connections are gone too.
    QTRY_COMPARE(m_server.openConnections(), 0);
}

// Searches superseded while their big pages are being cut elsewhere leave
// nothing behind; only the last search shows.
void TestSearchDriver::supersededWhileParsing()
{
    std::array<QByteArray, kEngineCount> oldPages;
    for (int engine = 0; engine < kEngineCount; ++engine) {
        oldPages[engine] = pageOf(engine, u"旧"_s, 3000);
        QVERIFY(oldPages[engine].size() >= SearchDriver::kBackgroundParseBytes);
    }
    m_server.setHandler([oldPages](const RecordedRequest &request) {
        const int engine = engineOfHost(request.host);
        if (request.body.contains("OLD"))
            return TestResponse::html(oldPages[engine]);
        return TestResponse::html(pageOf(engine, u"新"_s, 3));
    });
    SearchDriver driver;
    Recorder recorder(&driver);
    for (int round = 0; round < 12; ++round) {
        driver.GlobalSearch(u"OLD"_s);
        QTest::qWait(round * 15);
    }
    recorder.events.clear();
    recorder.list.clear();
    recorder.counts = {};
    driver.GlobalSearch(u"NEW"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finishedCount(), 1, 20'000);
    // Long enough for any stray parse of an old page to have ended.
    QTest::qWait(1000);
    std::array<Rows, kEngineCount> expected;
    for (int engine = 0; engine < kEngineCount; ++engine)
        expected[engine] = parseResultPage(engine, QString::fromUtf8(pageOf(engine, u"新"_s, 3)));
    checkCompleteSearch(recorder, expected);
}

// A slot that starts a new search on the first rows it sees: the old search
// stops right there, the new one runs to its end.
void TestSearchDriver::newSearchFromSlot()
{
    m_server.setHandler([](const RecordedRequest &request) {
        const int engine = engineOfHost(request.host);
        return TestResponse::html(pageOf(engine, request.body.contains("OLD") ? u"旧"_s : u"新"_s, 2));
    });
    SearchDriver driver;
    bool restarted = false;
    Recorder recorder(&driver);
    connect(&driver, &SearchDriver::engineRows, &driver, [&] {
        if (!restarted) {
            restarted = true;
            driver.GlobalSearch(u"NEW"_s);
        }
    });
    driver.GlobalSearch(u"OLD"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finishedCount(), 1, 20'000);
    QTest::qWait(200);
    // First the one rows event of the old search, then only the new search.
    QCOMPARE(recorder.events.first().kind, Recorder::Event::Rows);
    QCOMPARE(recorder.events.first().rows.first().name, u"旧"_s);
    recorder.events.removeFirst();
    for (const Recorder::Event &event : std::as_const(recorder.events)) {
        for (const ResultRow &row : event.rows)
            QCOMPARE(row.name, u"新"_s);
    }
    QCOMPARE(recorder.answeredCount(), kEngineCount);
    QCOMPARE(recorder.finishedCount(), 1);
}

void TestSearchDriver::cancelStopsEverything()
{
    // The answers are held back well past the cancel; whatever a loaded
    // machine may have let through before it, nothing comes after it.
    serveFixtures({1000, 1000, 1000, 1000});
    SearchDriver driver;
    Recorder recorder(&driver);
    driver.GlobalSearch(u"地球"_s);
    QTRY_COMPARE(m_server.requests().size(), kEngineCount);
    const qsizetype before = recorder.events.size();
    driver.cancel();
    QVERIFY(!driver.isRunning());
    driver.cancel(); // twice is harmless
    QTest::qWait(1500);
    QCOMPARE(recorder.events.size(), before);
}

void TestSearchDriver::destroyedFromSlot()
{
    serveFixtures();
    QPointer<SearchDriver> driver = new SearchDriver;
    Recorder recorder(driver);
    connect(driver, &SearchDriver::engineRows, driver, [&] { delete driver.data(); });
    driver->GlobalSearch(u"地球"_s);
    QTRY_VERIFY_WITH_TIMEOUT(driver.isNull(), 20'000);
    QTest::qWait(200);
    QCOMPARE(recorder.events.size(), 1);
}

// Destroyed while its big pages are being cut elsewhere: the cuts finish on
// their own and nothing calls back.
void TestSearchDriver::destroyedWhileParsing()
{
    std::array<QByteArray, kEngineCount> pages;
    for (int engine = 0; engine < kEngineCount; ++engine)
        pages[engine] = pageOf(engine, u"大"_s, 20'000);
    m_server.setHandler(
        [pages](const RecordedRequest &request) { return TestResponse::html(pages[engineOfHost(request.host)]); });
    auto driver = std::make_unique<SearchDriver>();
    // Every cut waits at the gate until the driver is gone.
    const auto gate = std::make_shared<ParseGate>();
    driver->setPageParser([gate](int engine, const QString &page) {
        gate->enter();
        const QList<ResultRow> rows = parseResultPage(engine, page);
        gate->leave();
        return rows;
    });
    Recorder recorder(driver.get());
    driver->GlobalSearch(u"大"_s);
    QTRY_VERIFY_WITH_TIMEOUT(gate->entered() >= 1, 60'000);
    const qsizetype before = recorder.events.size();
    driver.reset();
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(gate->left() == gate->entered(), 60'000);
    QTest::qWait(500);
    QCOMPARE(recorder.events.size(), before);
    QCOMPARE(recorder.finishedCount(), 0);
}

// A background parse that runs out of memory counts as a failed answer; the
// search goes on and ends as usual, and the next search is unharmed.
void TestSearchDriver::failingParseGivesNoRows()
{
    serveFixtures();
    const QByteArray big = pageOf(1, u"大页"_s, 20'000);
    QVERIFY(big.size() >= SearchDriver::kBackgroundParseBytes);
    serve(1, TestResponse::html(big));
    SearchDriver driver;
    driver.setPageParser([](int engine, const QString &page) {
        if (engine == 1)
            throw std::bad_alloc();
        return parseResultPage(engine, page);
    });
    Recorder recorder(&driver);
    driver.GlobalSearch(u"大页"_s);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finishedCount(), 1, 20'000);
    checkCompleteSearch(recorder, {fixtureRows(0), Rows{}, fixtureRows(2), fixtureRows(3)});

    driver.setPageParser({});
    Recorder again(&driver);
    driver.GlobalSearch(u"大页"_s);
    QTRY_COMPARE_WITH_TIMEOUT(again.finishedCount(), 1, 20'000);
    checkCompleteSearch(again,
                        {fixtureRows(0), parseResultPage(1, QString::fromUtf8(big)), fixtureRows(2), fixtureRows(3)});
}

QTEST_GUILESS_MAIN(TestSearchDriver)
#include "tst_searchdriver.moc"
