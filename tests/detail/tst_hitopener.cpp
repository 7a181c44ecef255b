/*
 * Runs HitOpener against a local TestServer that the test proxy routes every request through, so
 * the example hosts are never reached on the real network. Each case opens a hit link and checks
 * that the page is fetched once with GET and that opened carries the link and a DetailPage equal
 * to what parseDetailPage gives for the expected engine. The cases cover fixture pages, error,
 * silent and malformed answers, overlapping openings, cancelling, deleting the opener mid-flight
 * or from its own slot, a throwing parser set through setPageParser, and API links answered in
 * JSON or XML through setSources. init empties the server before each case, so request counts are
 * per case.
 */
#include "detail/hitopener.h"
#include "net/netpolicy.h"
#include "parsegate.h"
#include "sampleapi.h"
#include "sources/form/detailparsers.h"
#include "sources/sourcelist.h"
#include "testproxy.h"
#include "testserver.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads a fixture from the detail folder under the fixture directory; a missing file stops the
// whole run with qFatal instead of failing one case, since no comparison built on it would mean
// anything.
QByteArray fixtureBytes(const QString &name)
{
    QFile file(QStringLiteral(MORLAVI_FIXTURES) + u"/detail/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Argument 0 of the i-th recorded opened emission is the link.
QString linkOf(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).toString();
}

// Argument 1 of the same emission is the DetailPage, unpacked from its QVariant.
DetailPage pageOf(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(1).value<DetailPage>();
}

} // namespace

class TestHitOpener : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void opensEachEngine_data();
    void opensEachEngine();
    void unusablePages_data();
    void unusablePages();
    void newerOpeningWins_data();
    void newerOpeningWins();
    void emptyLinkOpensNothing();
    void cancelDropsTheOpening();
    void destroyWhileRunning();
    void destroyAndReopenFromSlot();
    void failingParseGivesEmptyPage();
    void opensApiHits_data();
    void opensApiHits();

private:
    // One server serves the whole run: it is started in initTestCase and emptied before each case
    // in init.
    TestServer m_server;
};

void TestHitOpener::initTestCase()
{
    // listen must succeed before the proxy is pointed at the server, or every later opening would
    // have nowhere to go.
    QVERIFY(m_server.listen());
    testproxy::through(m_server);
}

void TestHitOpener::init()
{
    // Leftover responses would otherwise answer this case's requests, and leftover requests would
    // inflate the counts checked below.
    m_server.clearResponses();
    m_server.clearRequests();
}

void TestHitOpener::opensEachEngine_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("engine");

    QTest::newRow("engine 0") << u"http://zy0.example/?m=vod-detail-id-1001.html"_s << u"engine0.html"_s << 0;
    QTest::newRow("engine 1") << u"http://zy1.example/?m=vod-detail-id-2002.html"_s << u"engine1.html"_s << 1;
    QTest::newRow("engine 2") << u"http://zy2.example/vod/3003.html"_s << u"engine2.html"_s << 2;
    QTest::newRow("engine 3") << u"http://zy3.example/detail/4004.html"_s << u"engine3.html"_s << 3;
    // A link naming none of the sites (a kept favourite, say) is read as engine 0.
    QTest::newRow("unknown site") << u"http://elsewhere.example/a.html"_s << u"engine0.html"_s << 0;
}

void TestHitOpener::opensEachEngine()
{
    QFETCH(QString, link);
    QFETCH(QString, file);
    QFETCH(int, engine);

    const QUrl url(link);
    const QByteArray body = fixtureBytes(file);
    // The response is keyed by host plus path and query; removing scheme and authority from the
    // encoded URL leaves, for engine 0, "/?m=vod-detail-id-1001.html", served only for that host.
    m_server.setResponse(url.host(), url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority),
                         TestResponse::html(body));

    HitOpener opener;
    QSignalSpy spy(&opener, &HitOpener::opened);
    opener.open(link);
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(linkOf(spy, 0), link);
    const DetailPage page = pageOf(spy, 0);
    // The expected page is the direct parse of the same bytes with the row's engine number, so a
    // match shows that the opener chose the right engine for the link's host.
    QCOMPARE(page, parseDetailPage(engine, QString::fromUtf8(body)));
    // Guards against two empty pages comparing equal if a fixture parsed to nothing.
    QVERIFY(!page.source1.isEmpty());

    // Exactly one request reaches the server: a page that answers is fetched once, with no retry
    // or second request.
    QCOMPARE(m_server.requests().size(), 1);
    const RecordedRequest request = m_server.requests().constFirst();
    QCOMPARE(request.method, "GET");
    QCOMPARE(request.host, url.host());
}

void TestHitOpener::unusablePages_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<TestResponse>("response");
    QTest::addColumn<QString>("synopsis");

    // A response that never answers leaves the connection silent, so only the silence limit can
    // end the opening.
    TestResponse silent;
    silent.neverAnswer = true;
    QTest::newRow("error page") << u"http://zy0.example/gone.html"_s
                                << TestResponse::html("<html>404 Not Found</html>", 404) << QString();
    QTest::newRow("never answers") << u"http://zy0.example/slow.html"_s << silent << QString();
    // A relative link has no host to fetch; the empty TestResponse is never served, yet opened
    // must still be emitted with an empty page.
    QTest::newRow("not a web address") << u"/detail/1001.html"_s << TestResponse() << QString();
    // Bytes that are not UTF-8 do not hide the markers around them.
    QTest::newRow("invalid UTF-8") << u"http://zy0.example/bad.html"_s
                                   << TestResponse::html(
                                          "\xff\xfe<!--\xe7\xae\x80\xe4\xbb\x8b\xe5\xbc\x80\xe5\xa7\x8b-->"
                                          "ok\xc3<!--\xe7\xae\x80\xe4\xbb\x8b\xe7\xbb\x93\xe6\x9d\x9f-->")
                                   << u"ok\uFFFD"_s;
}

void TestHitOpener::unusablePages()
{
    QFETCH(QString, link);
    QFETCH(TestResponse, response);
    QFETCH(QString, synopsis);

    // Long enough for a page that does come, however busy the machine.
    const net::ScopedLimits shortWaits = net::ScopedLimits::withSilence(2000);
    // These rows register a response by path alone, with no host, so the request is matched
    // whatever host the link names.
    m_server.setResponse(QUrl(link).path().toLatin1(), response);
    HitOpener opener;
    QSignalSpy spy(&opener, &HitOpener::opened);
    opener.open(link);
    // The 30 s wait is far beyond the 2000 ms silence limit, so the silent row fails only if the
    // opener never gives up.
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 30'000);
    QCOMPARE(linkOf(spy, 0), link);
    // Every row expects an otherwise default page; only the invalid UTF-8 row expects a non-empty
    // synopsis.
    DetailPage expected;
    expected.synopsis = synopsis;
    QCOMPARE(pageOf(spy, 0), expected);
}

void TestHitOpener::newerOpeningWins_data()
{
    QTest::addColumn<int>("olderDelay");
    QTest::addColumn<int>("newerDelay");
    QTest::addColumn<bool>("sameLink");

    // The rows put the older answer after the newer one (400 ms against 0), before it, and open
    // one link twice with equal 100 ms delays.
    QTest::newRow("older answers later") << 400 << 0 << false;
    QTest::newRow("older answers first") << 0 << 400 << false;
    QTest::newRow("same link twice") << 100 << 100 << true;
}

void TestHitOpener::newerOpeningWins()
{
    QFETCH(int, olderDelay);
    QFETCH(int, newerDelay);
    QFETCH(bool, sameLink);

    TestResponse older = TestResponse::html(fixtureBytes(u"engine1.html"_s));
    older.delayMs = olderDelay;
    TestResponse newer = TestResponse::html(fixtureBytes(u"engine2.html"_s));
    newer.delayMs = newerDelay;
    m_server.setResponse(u"zy1.example"_s, "/older.html", older);
    m_server.setResponse(u"zy2.example"_s, "/newer.html", newer);
    const QString olderLink = u"http://zy1.example/older.html"_s;
    // With sameLink both openings ask zy1 for /older.html, so the expected page is the engine 1
    // parse of the older body; otherwise it is the engine 2 parse of the newer body.
    const QString newerLink = sameLink ? olderLink : u"http://zy2.example/newer.html"_s;

    HitOpener opener;
    QSignalSpy spy(&opener, &HitOpener::opened);
    opener.open(olderLink);
    opener.open(newerLink);
    QTRY_COMPARE(spy.size(), 1);
    // Give the older answer every chance to arrive late.
    QTest::qWait(olderDelay + 200);
    // A second emission here would mean the superseded opening was delivered; in the first row the
    // wait of 600 ms already covers the older 400 ms delay.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(linkOf(spy, 0), newerLink);
    QCOMPARE(pageOf(spy, 0), parseDetailPage(sameLink ? 1 : 2, QString::fromUtf8(sameLink ? older.body : newer.body)));
}

void TestHitOpener::emptyLinkOpensNothing()
{
    TestResponse slow = TestResponse::html(fixtureBytes(u"engine0.html"_s));
    slow.delayMs = 100;
    m_server.setResponse("/slow.html", slow);
    HitOpener opener;
    QSignalSpy spy(&opener, &HitOpener::opened);
    opener.open(u"http://zy0.example/slow.html"_s);
    // An empty link drops the running opening and starts none; the 300 ms wait outlasts the 100 ms
    // delay, so a stale emission would have arrived.
    opener.open(QString());
    QTest::qWait(300);
    QCOMPARE(spy.size(), 0);
}

void TestHitOpener::cancelDropsTheOpening()
{
    TestResponse slow = TestResponse::html(fixtureBytes(u"engine0.html"_s));
    slow.delayMs = 100;
    m_server.setResponse("/slow.html", slow);
    HitOpener opener;
    QSignalSpy spy(&opener, &HitOpener::opened);
    opener.open(u"http://zy0.example/slow.html"_s);
    // cancel runs before the delayed answer can arrive, so nothing may be emitted for that
    // opening.
    opener.cancel();
    QTest::qWait(300);
    QCOMPARE(spy.size(), 0);

    // The opener stays usable.
    opener.open(u"http://zy0.example/slow.html"_s);
    // The same link opened after cancel emits exactly once, so cancel leaves no state that blocks
    // or duplicates a new opening.
    QTRY_COMPARE(spy.size(), 1);
}

// Destroyed at any stage of an opening, the opener emits nothing more, not
// even from its destructor: while its page has not come, while the page is
// being cut on another thread, and at whatever point a real opening is.
void TestHitOpener::destroyWhileRunning()
{
    m_server.setResponse("/page.html", TestResponse::html(fixtureBytes(u"engine0.html"_s)));
    TestResponse silent;
    silent.neverAnswer = true;
    m_server.setResponse("/silent.html", silent);

    // The page has not come.
    {
        // The opener lives on the heap so it can be deleted mid-opening; the counting lambda has
        // this as its context, so its connection does not depend on the opener.
        auto *opener = new HitOpener;
        int opened = 0;
        connect(opener, &HitOpener::opened, this, [&opened] { ++opened; });
        opener->open(u"http://zy0.example/silent.html"_s);
        // Waiting until the server has recorded the request makes sure the delete happens while
        // the request is outstanding, not before it is sent.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, 30'000);
        delete opener;
        QTest::qWait(100);
        QCOMPARE(opened, 0);
    }

    // The page is being cut: the cut waits at the gate until the opener is gone.
    {
        // The lambda copies the shared pointer, so the gate stays alive for the parse whether the
        // test or the parse finishes with it last.
        const auto gate = std::make_shared<ParseGate>();
        auto *opener = new HitOpener;
        opener->setPageParser([gate](int engine, const QString &page) {
            gate->enter();
            const DetailPage cut = parseDetailPage(engine, page);
            gate->leave();
            return cut;
        });
        int opened = 0;
        connect(opener, &HitOpener::opened, this, [&opened] { ++opened; });
        opener->open(u"http://zy0.example/page.html"_s);
        // entered() reaching 1 shows the parse has started before the delete; after opening the
        // gate, left() reaching 1 shows it finished, and waitForDone drains the global pool before
        // the final check.
        QTRY_COMPARE_WITH_TIMEOUT(gate->entered(), 1, 30'000);
        delete opener;
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(gate->left(), 1, 30'000);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30'000));
        QTest::qWait(100);
        QCOMPARE(opened, 0);
    }

    // Anywhere in a real opening: what came before the delete counts, nothing
    // may come during or after it.
    for (int waitMs : {0, 5, 20, 50}) {
        auto *opener = new HitOpener;
        bool deleting = false;
        int late = 0;
        connect(opener, &HitOpener::opened, this, [&deleting, &late] { late += deleting ? 1 : 0; });
        opener->open(u"http://zy0.example/page.html"_s);
        QTest::qWait(waitMs);
        deleting = true;
        delete opener;
        QTest::qWait(100);
        QCOMPARE(late, 0);
    }
}

void TestHitOpener::destroyAndReopenFromSlot()
{
    m_server.setResponse("/page.html", TestResponse::html(fixtureBytes(u"engine0.html"_s)));

    // Opening again from within the slot starts a fresh opening.
    HitOpener opener;
    QStringList links;
    connect(&opener, &HitOpener::opened, this, [&](const QString &link) {
        links.append(link);
        // Only the first emission reopens, so the chain stops at two links; the reopen happens
        // inside the opened emission itself.
        if (links.size() == 1)
            opener.open(link + u"?again"_s);
    });
    // The second opening's response is keyed by path plus query, so it only answers the "?again"
    // link.
    m_server.setResponse("/page.html?again", TestResponse::html(fixtureBytes(u"engine0.html"_s)));
    opener.open(u"http://zy0.example/page.html"_s);
    QTRY_COMPARE(links.size(), 2);
    QCOMPARE(links.at(1), u"http://zy0.example/page.html?again"_s);

    // The receiver may destroy the opener.
    QPointer<HitOpener> doomed = new HitOpener;
    // QPointer becomes null once the slot deletes the opener, which is what QTRY_VERIFY waits for;
    // the 50 ms wait gives any event still queued for the dead opener time to run while the test
    // is alive.
    connect(doomed.data(), &HitOpener::opened, this, [&] { delete doomed.data(); });
    doomed->open(u"http://zy0.example/page.html"_s);
    QTRY_VERIFY(doomed.isNull());
    QTest::qWait(50);
}

// A background parse that runs out of memory gives the empty page of a failed
// download; the opener goes on and opens the next hit as usual.
void TestHitOpener::failingParseGivesEmptyPage()
{
    const QString link = u"http://zy0.example/?m=vod-detail-id-1001.html"_s;
    const QUrl url(link);
    const QByteArray body = fixtureBytes(u"engine0.html"_s);
    m_server.setResponse(url.host(), url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority),
                         TestResponse::html(body));

    HitOpener opener;
    // The parser throws bad_alloc on every call; the opening must still end in one emission
    // carrying a default DetailPage.
    opener.setPageParser([](int, const QString &) -> DetailPage { throw std::bad_alloc(); });
    QSignalSpy spy(&opener, &HitOpener::opened);
    opener.open(link);
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(pageOf(spy, 0), DetailPage());

    // Setting an empty parser makes the next opening of the same link parse normally, as the
    // engine 0 comparison below expects.
    opener.setPageParser({});
    opener.open(link);
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(pageOf(spy, 1), parseDetailPage(0, QString::fromUtf8(body)));
}

void TestHitOpener::opensApiHits_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<bool>("sourceInList");
    QTest::addColumn<QString>("api");

    // The rows cover JSON and XML, with and without the source in the list, plus an API URL that
    // already carries a query.
    const QString json = u"http://api.example/api.php/provide/vod/"_s;
    const QString xml = u"http://api.example/api.php/provide/vod/at/xml/"_s;
    QTest::newRow("json") << int(sources::SourceType::Json) << true << json;
    QTest::newRow("xml") << int(sources::SourceType::Xml) << true << xml;
    QTest::newRow("json, source gone") << int(sources::SourceType::Json) << false << json;
    QTest::newRow("xml, source gone") << int(sources::SourceType::Xml) << false << xml;
    QTest::newRow("api with a query") << int(sources::SourceType::Json) << true
                                      << u"http://api.example/inc/api.php?at=json"_s;
}

// An API hit is opened by a GET of its link and read in its source's
// dialect, or by the answer's first byte once the source is gone.
void TestHitOpener::opensApiHits()
{
    QFETCH(int, dialect);
    QFETCH(bool, sourceInList);
    QFETCH(QString, api);
    const auto type = sources::SourceType(dialect);
    const sources::SampleTitle title{u"7"_s,
                                     u"西游记"_s,
                                     u"国产剧"_s,
                                     u"2026-12-01"_s,
                                     u"更新至2集"_s,
                                     u"http://api.example/p/7.jpg"_s,
                                     u"<p>取经&amp;降妖</p><p>第二段</p>"_s,
                                     {{u"kuyun"_s, {u"第01集$https://v.example/1"_s, u"第02集$https://v.example/2"_s}},
                                      {u"ckm3u8"_s, {u"https://m.example/1/index.m3u8"_s}}}};
    const QByteArray answer = sources::sampleDetailAnswer(type, {title}, u"7"_s);
    // Only a GET whose path carries ids=7 gets the sample answer in the row's dialect; any other
    // request gets a 404, which would leave the page empty.
    m_server.setHandler([answer](const RecordedRequest &request) {
        if (request.method == "GET" && request.path.contains("ids=7"))
            return TestResponse::html(answer);
        return TestResponse::html("<html>404</html>", 404);
    });
    QList<sources::Source> list = sources::defaultSources();
    // Without this entry the list holds only the default sources, so the link matches no source.
    if (sourceInList)
        list.append(sources::Source{u"api"_s, u"API"_s, type, 0, api, true});
    HitOpener opener;
    opener.setSources(list);
    QSignalSpy spy(&opener, &HitOpener::opened);
    const QString link = api + (api.contains(u'?') ? u"&"_s : u"?"_s) + u"ac=videolist&ids=7"_s;
    opener.open(link);
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(linkOf(spy, 0), link);
    const DetailPage page = pageOf(spy, 0);
    QCOMPARE(page.posterUrl, u"http://api.example/p/7.jpg"_s);
    // The two HTML paragraphs become lines joined by a newline, and &amp; becomes &.
    QCOMPARE(page.synopsis, u"取经&降妖\n第二段"_s);
    // The bare ckm3u8 URL comes back in source2 with the label 正片 put before it, while both kuyun
    // episodes land in source1.
    QCOMPARE(page.source2, QStringList{u"正片$https://m.example/1/index.m3u8"_s});
    QVERIFY(page.source1.contains(u"第01集$https://v.example/1"_s));
    QVERIFY(page.source1.contains(u"第02集$https://v.example/2"_s));
    QVERIFY(!page.truncated);
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.requests().first().method, QByteArray("GET"));
}

// Runs the tests under a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestHitOpener)
#include "tst_hitopener.moc"
