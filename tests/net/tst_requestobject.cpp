/*
 * Exercises RequestObject's blocking PostData and GetCode calls and its asynchronous
 * startGet/startPost requests against a local TestServer that records each request and plays back
 * scripted answers. Each test sets an answer for a path and sends through a fresh RequestObject.
 * It then checks the returned text, the values written back through reference arguments, and the
 * method, headers and body the server saw. net::ScopedLimits shortens the waiting and size limits
 * for one test only, and testproxy switches the system proxy between none and the test server.
 * init and cleanup give every test its own listening server and a cleared proxy.
 */
#include "net/netpolicy.h"
#include "net/requestobject.h"
#include "testproxy.h"
#include "testserver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

class TestRequestObject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void schemeTest_data();
    void schemeTest();
    void postSendsHeadersInOrder();
    void postWritesBackAddressAndCookie_data();
    void postWritesBackAddressAndCookie();
    void cookieStaysFixedAfterSetCookie();
    void getSendsOnlyGivenHeaders();
    void errorStatusBodyIsReturned();
    void responseHeadersAreWrittenBack();
    void silentServerGivesEmptyAfterLimit();
    void refusedConnectionEndsAtOnce();
    void unknownCharsetGivesEmpty();
    void brokenBodyGivesEmpty();
    void followsSystemProxy();
    void windowKeepsRunningWhileWaiting();
    void asyncRequestCanBeCancelled();
    void answerOverTheCapFails_data();
    void answerOverTheCapFails();

private:
    // Created anew in init and deleted in cleanup, so requests() only holds what the current test
    // sent.
    TestServer *m_server = nullptr;
};

void TestRequestObject::init()
{
    m_server = new TestServer(this);
    QVERIFY(m_server->listen());
    // Clears any proxy an earlier test pointed at the server, so requests go straight to their
    // address.
    testproxy::none();
}

void TestRequestObject::cleanup()
{
    delete m_server;
    m_server = nullptr;
    // Resets the proxy after each test, so a test that routed through testproxy::through cannot
    // affect later ones, even if it stopped early on a failed check.
    testproxy::none();
}

void TestRequestObject::schemeTest_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no scheme") << u"zy0.example/a"_s << u"http://zy0.example/a"_s;
    QTest::newRow("http") << u"http://a/b"_s << u"http://a/b"_s;
    QTest::newRow("capitals") << u"HTTP://A/B"_s << u"HTTP://A/B"_s;
    QTest::newRow("mixed case") << u"hTtP://a"_s << u"hTtP://a"_s;
    QTest::newRow("https") << u"https://a"_s << u"https://a"_s;
    QTest::newRow("short") << u"ab"_s << u"http://ab"_s;
    QTest::newRow("empty") << QString() << u"http://"_s;
    QTest::newRow("other scheme") << u"ftp://a"_s << u"http://ftp://a"_s;
    QTest::newRow("http without colon") << u"httpbin"_s << u"httpbin"_s;
}

void TestRequestObject::schemeTest()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(RequestObject::schemeTest(address), expected);
}

void TestRequestObject::postSendsHeadersInOrder()
{
    m_server->setResponse("/form", TestResponse::html(u"<p>结果</p>"_s.toUtf8()));
    RequestObject pg;
    QString url = m_server->baseUrl() + u"/form"_s;
    QString cookie;
    // The body is already percent-encoded and is sent as given; the empty cookie is filled in with
    // the fixed session cookie that the Cookie check below expects.
    const QString text = pg.PostData(url, u"wd=%E4%B8%AD&submit=search"_s, cookie, QString(), u"UTF-8"_s);
    QCOMPARE(text, u"<p>结果</p>"_s);

    QCOMPARE(m_server->requests().size(), 1);
    const RecordedRequest r = m_server->requests().constFirst();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QByteArray("/form"));
    QCOMPARE(r.body, QByteArray("wd=%E4%B8%AD&submit=search"));
    // 26 is the byte length of the body: wd= (3) plus %E4%B8%AD (9) plus &submit=search (14).
    QCOMPARE(r.header("Content-Length"), QByteArray("26"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(r.header("Cookie"), QByteArray("ASPSESSIONIDAQACTAQB=MWQRTZBNXCLEYUVSGDPFAKOI;"));
    QVERIFY(r.header("Referer").isEmpty());

    // Content-Length, Content-Type, Referer (when it reaches the wire) and
    // Cookie keep the order in which they were set.
    QList<QByteArray> ours;
    // Only the four headers RequestObject sets are collected, lowercased, so headers added by the
    // network layer and differences of case do not disturb the order check.
    for (const QByteArray &name : r.headerNames()) {
        const QByteArray lower = name.toLower();
        if (lower == "content-length" || lower == "content-type" || lower == "referer" || lower == "cookie")
            ours.append(lower);
    }
    // Referer is dropped before comparing because an empty referer may or may not be on the wire;
    // the other three must appear in exactly this order.
    ours.removeAll("referer");
    QCOMPARE(ours, (QList<QByteArray>{"content-length", "content-type", "cookie"}));
}

void TestRequestObject::postWritesBackAddressAndCookie_data()
{
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("sentCookie");
    // An empty cookie is replaced by the fixed session cookie, and that value is also written back
    // to the caller's variable.
    QTest::newRow("fixed session cookie") << QString() << u"ASPSESSIONIDAQACTAQB=MWQRTZBNXCLEYUVSGDPFAKOI;"_s;
    // Each space becomes %20, both in the sent header and in the written-back cookie, while
    // semicolons and equals signs stay.
    QTest::newRow("two spaces") << u"a=1; b=2; c"_s << u"a=1;%20b=2;%20c"_s;
    // Already-escaped sequences and quotes pass through unchanged.
    QTest::newRow("other characters kept") << u"x=%41;y=\"z\""_s << u"x=%41;y=\"z\""_s;
}

void TestRequestObject::postWritesBackAddressAndCookie()
{
    QFETCH(QString, cookie);
    QFETCH(QString, sentCookie);
    m_server->setResponse("/f", TestResponse::html("ok"));
    RequestObject pg;
    QString url = m_server->baseUrl().mid(7) + u"/f"_s; // no scheme
    QString header = u"untouched"_s;
    // url, cookie and the header pointer are all outputs here; the header text itself is checked
    // in responseHeadersAreWrittenBack.
    QCOMPARE(pg.PostData(url, u"wd="_s, cookie, u"http://ref.example/"_s, u"UTF-8"_s, &header), u"ok"_s);
    QCOMPARE(url, m_server->baseUrl() + u"/f"_s);
    QCOMPARE(cookie, sentCookie);
    const RecordedRequest r = m_server->requests().constLast();
    QCOMPARE(QString::fromUtf8(r.header("Cookie")), sentCookie);
    QCOMPARE(r.header("Referer"), QByteArray("http://ref.example/"));
}

void TestRequestObject::cookieStaysFixedAfterSetCookie()
{
    TestResponse withCookie = TestResponse::html("first");
    // The server asks to set SESSION=abc on every answer to this path.
    withCookie.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("SESSION=abc; Path=/")));
    m_server->setResponse("/f", withCookie);
    RequestObject pg;
    // Two posts through the same RequestObject, each with an empty cookie, so a cookie kept from
    // the first answer would show up in the second request.
    for (int i = 0; i < 2; ++i) {
        QString url = m_server->baseUrl() + u"/f"_s;
        QString cookie;
        pg.PostData(url, u"wd="_s, cookie, QString(), u"UTF-8"_s);
    }
    QCOMPARE(m_server->requests().size(), 2);
    // The second request still carries only the fixed session cookie, so the Set-Cookie from the
    // first answer is neither stored nor sent.
    QCOMPARE(m_server->requests().at(1).header("Cookie"), QByteArray("ASPSESSIONIDAQACTAQB=MWQRTZBNXCLEYUVSGDPFAKOI;"));
}

void TestRequestObject::getSendsOnlyGivenHeaders()
{
    m_server->setResponse("/g", TestResponse::html("got"));
    RequestObject pg;
    // With only an address and a charset, GetCode sends no Referer, no Cookie and no Content-Type.
    QCOMPARE(pg.GetCode(m_server->baseUrl() + u"/g"_s, u"UTF-8"_s), u"got"_s);
    RecordedRequest r = m_server->requests().constLast();
    QCOMPARE(r.method, QByteArray("GET"));
    QVERIFY(!r.hasHeader("Referer"));
    QVERIFY(!r.hasHeader("Cookie"));
    QVERIFY(!r.hasHeader("Content-Type"));

    // The optional referer and cookie arguments are sent unchanged as the Referer and Cookie
    // headers.
    QCOMPARE(pg.GetCode(m_server->baseUrl() + u"/g"_s, u"UTF-8"_s, u"http://r/"_s, u"k=v"_s), u"got"_s);
    r = m_server->requests().constLast();
    QCOMPARE(r.header("Referer"), QByteArray("http://r/"));
    QCOMPARE(r.header("Cookie"), QByteArray("k=v"));
}

void TestRequestObject::errorStatusBodyIsReturned()
{
    // Error statuses still count as answers: the 404 and 500 bodies are decoded and returned, not
    // replaced by an empty string.
    m_server->setResponse("/missing", TestResponse::html(u"找不到"_s.toUtf8(), 404));
    m_server->setResponse("/broken", TestResponse::html("oops", 500));
    RequestObject pg;
    QCOMPARE(pg.GetCode(m_server->baseUrl() + u"/missing"_s, u"UTF-8"_s), u"找不到"_s);
    QString url = m_server->baseUrl() + u"/broken"_s;
    QString cookie;
    QCOMPARE(pg.PostData(url, u"wd="_s, cookie, QString(), u"UTF-8"_s), u"oops"_s);
}

void TestRequestObject::responseHeadersAreWrittenBack()
{
    TestResponse r = TestResponse::html("x");
    // A header of the server's own, showing that the whole header block is passed back and not
    // only known names.
    r.headers.append(qMakePair(QByteArray("X-Engine"), QByteArray("zy1")));
    m_server->setResponse("/h", r);
    RequestObject pg;
    QString url = m_server->baseUrl() + u"/h"_s;
    QString cookie;
    QString header;
    pg.PostData(url, u"wd="_s, cookie, QString(), u"UTF-8"_s, &header);
    // Each header is written back as "Name: value" followed by CRLF.
    QVERIFY2(header.contains(u"X-Engine: zy1\r\n"_s), qPrintable(header));
    QVERIFY(header.contains(u"Content-Type: text/html; charset=utf-8\r\n"_s));
}

void TestRequestObject::silentServerGivesEmptyAfterLimit()
{
    // Shortens the silence limit to 300 ms until shortWaits goes out of scope, so the test does
    // not sit through the default limit.
    const net::ScopedLimits shortWaits = net::ScopedLimits::withSilence(300);
    TestResponse silent;
    silent.neverAnswer = true;
    m_server->setResponse("/silent", silent);
    RequestObject pg;
    QString url = m_server->baseUrl() + u"/silent"_s;
    QString cookie;
    QString header = u"kept"_s;
    QCOMPARE(pg.PostData(url, u"wd="_s, cookie, QString(), u"UTF-8"_s, &header), QString());
    // A request that times out leaves the header output exactly as it was.
    QCOMPARE(header, u"kept"_s);
    // GetCode ends the same way, with an empty string, on the same silent path.
    QCOMPARE(pg.GetCode(url, u"UTF-8"_s), QString());
}

void TestRequestObject::refusedConnectionEndsAtOnce()
{
    // A port that nobody listens on.
    QTcpServer probe;
    // Listening on localhost picks a free port; closing it right away leaves a port nothing
    // listens on, so the connection is refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    RequestObject pg;
    QString url = u"http://127.0.0.1:%1/x"_s.arg(port);
    // startGet returns the request at once, and its finished signal carries the outcome.
    FormRequest *request = pg.startGet(url);
    QSignalSpy spy(request, &FormRequest::finished);
    // The answer must come long before the 30-second limit would end the wait.
    QVERIFY(spy.wait(20000));
    // The second argument of finished is false for the refused connection.
    QCOMPARE(spy.first().at(1).toBool(), false);
    // The test deletes the finished request itself.
    delete request;
    // The blocking GetCode gives an empty string for the same refused address.
    QCOMPARE(pg.GetCode(url, u"UTF-8"_s), QString());
}

void TestRequestObject::unknownCharsetGivesEmpty()
{
    m_server->setResponse("/c", TestResponse::html("abc"));
    RequestObject pg;
    // An unknown charset name makes GetCode return an empty string rather than undecoded text,
    // while a known one such as GBK decodes the ASCII body as it is.
    QCOMPARE(pg.GetCode(m_server->baseUrl() + u"/c"_s, u"no-such-charset"_s), QString());
    QCOMPARE(pg.GetCode(m_server->baseUrl() + u"/c"_s, u"GBK"_s), u"abc"_s);
}

void TestRequestObject::brokenBodyGivesEmpty()
{
    TestResponse cut = TestResponse::html(QByteArray(10000, 'a'));
    // The server closes after 100 of the 10000 announced bytes, so the body is incomplete and
    // GetCode gives an empty string.
    cut.closeAfter = 100;
    m_server->setResponse("/cut", cut);
    TestResponse garbage;
    // Ten raw bytes, among them a zero and bytes invalid in UTF-8; decoding does not fail, and the
    // readable part still shows.
    garbage.body = QByteArray("\x00\xFF\xFE<html>\x80\x81", 10);
    m_server->setResponse("/garbage", garbage);
    RequestObject pg;
    QCOMPARE(pg.GetCode(m_server->baseUrl() + u"/cut"_s, u"UTF-8"_s), QString());
    const QString text = pg.GetCode(m_server->baseUrl() + u"/garbage"_s, u"UTF-8"_s);
    QVERIFY(text.contains(u"<html>"_s));
}

void TestRequestObject::followsSystemProxy()
{
    // Points the system proxy at the test server, so a request to any host lands there.
    testproxy::through(*m_server);
    // The answer is bound to this host and path, so the server only gives it to a request meant
    // for zy0.example.
    m_server->setResponse(u"zy0.example"_s, "/index.php?m=vod-search", TestResponse::html("via proxy"));
    RequestObject pg;
    QString url = u"http://zy0.example/index.php?m=vod-search"_s;
    QString cookie;
    QCOMPARE(pg.PostData(url, u"wd=a"_s, cookie, QString(), u"UTF-8"_s), u"via proxy"_s);
    const RecordedRequest r = m_server->requests().constLast();
    QCOMPARE(r.host, u"zy0.example"_s);
    // A request sent through a proxy names the full address in its request line, which shows it
    // went through the proxy and not straight to the host.
    QVERIFY(r.target.startsWith("http://zy0.example/"));
}

void TestRequestObject::windowKeepsRunningWhileWaiting()
{
    TestResponse slow = TestResponse::html(QByteArray(40, 'x'));
    // 40 bytes sent 2 at a time every 20 ms take about 400 ms, long enough for a 5 ms timer to
    // fire many times.
    slow.dripMs = 20;
    slow.dripBytes = 2;
    m_server->setResponse("/slow", slow);
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start(5);
    RequestObject pg;
    QCOMPARE(pg.GetCode(m_server->baseUrl() + u"/slow"_s, u"UTF-8"_s), QString(40, u'x'));
    // The timer can only tick if GetCode keeps the event loop running while it waits.
    QVERIFY2(ticks > 5, qPrintable(QString::number(ticks)));
}

void TestRequestObject::asyncRequestCanBeCancelled()
{
    TestResponse silent;
    silent.neverAnswer = true;
    m_server->setResponse("/silent", silent);
    // Allocated on the heap so it can be deleted while its request is still open.
    auto *pg = new RequestObject;
    QString url = m_server->baseUrl() + u"/silent"_s;
    QString cookie;
    FormRequest *request = pg->startPost(url, u"wd="_s, cookie, QString());
    QSignalSpy spy(request, &FormRequest::finished);
    // Waits until the server holds the request, so the cancel falls on a request in flight.
    QTRY_COMPARE(m_server->requests().size(), 1);
    request->cancel();
    delete pg; // also deletes the request
    // Leaves time for a late finished signal to arrive; none may come after the cancel.
    QTest::qWait(50);
    QCOMPARE(spy.size(), 0);
}

void TestRequestObject::answerOverTheCapFails_data()
{
    QTest::addColumn<TestResponse>("response");
    QTest::addColumn<QString>("text");

    // With maxBytes at 1000, a body of exactly 1000 bytes is returned whole, and one byte more
    // makes PostData return an empty string.
    QTest::newRow("at the cap") << TestResponse::html(QByteArray(1000, 'a')) << QString(1000, u'a');
    QTest::newRow("over the cap") << TestResponse::html(QByteArray(1001, 'a')) << QString();
    TestResponse unannounced = TestResponse::html(QByteArray(100'000, 'a'));
    // Without a Content-Length the size is not known in advance, yet the 100000-byte body still
    // fails.
    unannounced.length = TestResponse::Length::Omit;
    QTest::newRow("over the cap, no length") << unannounced << QString();
    // Never silent for long, yet never done within the total time.
    TestResponse drip = TestResponse::html(QByteArray(100, 'a'));
    // Pauses of 50 ms stay far under the 1000 ms silence limit.
    drip.dripMs = 50;
    QTest::newRow("drips past the total time") << drip << QString();
}

void TestRequestObject::answerOverTheCapFails()
{
    QFETCH(TestResponse, response);
    QFETCH(QString, text);
    // The caps apply to SearchAnswer transfers until caps leaves scope, and the rows show that
    // PostData is held to them.
    const net::ScopedLimits caps(net::Transfer::SearchAnswer, {.silenceMs = 1000, .totalMs = 1000, .maxBytes = 1000});
    m_server->setResponse("/big", response);
    RequestObject requests;
    QString url = m_server->baseUrl() + u"/big"_s;
    QString cookie;
    QCOMPARE(requests.PostData(url, u"wd="_s, cookie, QString(), u"UTF-8"_s), text);
}

QTEST_GUILESS_MAIN(TestRequestObject)
#include "tst_requestobject.moc"
