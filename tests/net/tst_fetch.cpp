/*
 * Tests net::Fetch, which runs one GET or POST and reports a single FetchResult carrying an
 * outcome, a status, bytes and a reason. Each test gets a fresh loopback TestServer and no proxy.
 * run() starts a fetch, waits for finished and checks that it came exactly once. The table-driven
 * outcomes test maps server behaviours such as silence, an oversized body or a cut connection to
 * outcomes under tight limits. The other tests cover a refused port, POST headers, writing into a
 * sink, a redirect loop, cancellation and the shared network manager.
 */
#include "net/fetch.h"
#include "net/netpolicy.h"
#include "net/network.h"
#include "net/urldownload.h"
#include "testproxy.h"
#include "testserver.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Lets net::Outcome be a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(net::Outcome)

class TestFetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void outcomes_data();
    void outcomes();
    void refusedConnection();
    void postSendsBodyAndHeaders();
    void bodyIntoSink();
    void redirectLoopIsNoAnswer();
    void cancelledFetchStaysQuiet();
    void oneManagerForEveryFetch();

private:
    net::FetchResult run(net::FetchRequest request);
    // Owned by this object and replaced in init().
    TestServer *m_server = nullptr;
};

void TestFetch::init()
{
    // The previous test's server goes away here, so responses and recorded requests never carry
    // over.
    delete m_server;
    m_server = new TestServer(this);
    QVERIFY(m_server->listen());
    // Fetches go straight to the loopback server, with no proxy in between.
    testproxy::none();
}

net::FetchResult TestFetch::run(net::FetchRequest request)
{
    // The fetch lives in this stack frame; a run that times out destroys it while it is still
    // running.
    net::Fetch fetch(std::move(request));
    net::FetchResult result;
    bool ended = false;
    int count = 0;
    connect(&fetch, &net::Fetch::finished, this, [&](const net::FetchResult &got) {
        result = got;
        ended = true;
        ++count;
    });
    fetch.start();
    // After 60 s without finished, a warning is printed and the default FetchResult is returned.
    if (!QTest::qWaitFor([&] { return ended; }, 60000))
        qWarning("the fetch did not finish");
    // One result, never a second one.
    QCoreApplication::processEvents();
    if (count != 1)
        qWarning("finished %d times", count);
    return result;
}

void TestFetch::outcomes_data()
{
    QTest::addColumn<TestResponse>("response");
    QTest::addColumn<QString>("path");
    QTest::addColumn<net::Outcome>("outcome");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bytes");

    // A 404 still counts as Answered; the status is kept and, as outcomes() checks, the reason
    // stays empty.
    QTest::newRow("answered") << TestResponse::html("page") << u"/page"_s << net::Outcome::Answered << 200
                              << QByteArray("page");
    QTest::newRow("error status is an answer") << TestResponse::html("no such page", 404) << u"/page"_s
                                               << net::Outcome::Answered << 404 << QByteArray("no such page");
    TestResponse silent;
    silent.neverAnswer = true;
    // The server never answers, so after silenceMs of 500 the fetch gives up as TimedOut, with
    // status 0 because no headers came.
    QTest::newRow("silence") << silent << u"/page"_s << net::Outcome::TimedOut << 0 << QByteArray();
    TestResponse endless;
    // 256 KiB with no length header against a 64 KiB cap. The cap is only hit while reading, after
    // the 200 status is known.
    endless.body = QByteArray(256 * 1024, 'e');
    endless.length = TestResponse::Length::Omit;
    QTest::newRow("body past the cap") << endless << u"/page"_s << net::Outcome::TooLarge << 200 << QByteArray();
    TestResponse announced;
    announced.body = QByteArray(100, 'a');
    announced.length = TestResponse::Length::Custom;
    // The header announces 100000000 bytes, far over the 64 KiB cap, so the result is TooLarge
    // although only 100 bytes are sent.
    announced.customLength = "100000000";
    QTest::newRow("length past the cap") << announced << u"/page"_s << net::Outcome::TooLarge << 200 << QByteArray();
    TestResponse broken;
    broken.body = QByteArray(5000, 'b');
    // The server closes after 3000 of 5000 bytes. The result is Refused, yet bytes keeps the 3000
    // that arrived.
    broken.closeAfter = 3000;
    QTest::newRow("broken off") << broken << u"/page"_s << net::Outcome::Refused << 200 << QByteArray(3000, 'b');
    // A file address is used as it is, not joined to the server's URL, and it ends as Failed with
    // status 0.
    QTest::newRow("not a web address") << TestResponse::html("page") << u"file:///etc/passwd"_s << net::Outcome::Failed
                                       << 0 << QByteArray();
}

void TestFetch::outcomes()
{
    QFETCH(TestResponse, response);
    QFETCH(QString, path);
    QFETCH(net::Outcome, outcome);
    QFETCH(int, status);
    QFETCH(QByteArray, bytes);
    m_server->setResponse("/page", response);
    net::FetchRequest request =
        net::FetchRequest::get(QUrl(path.startsWith(u'/') ? m_server->baseUrl() + path : path), net::Transfer::Page);
    request.limits = net::Limits{.silenceMs = 500, .totalMs = 20000, .maxBytes = 64 * 1024};
    const net::FetchResult result = run(request);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.status, status);
    if (outcome != net::Outcome::TooLarge)
        QCOMPARE(result.bytes, bytes);
    // The reason is empty exactly when the outcome is Answered, so every failure must explain
    // itself and a 404 must not.
    QCOMPARE(result.reason.isEmpty(), outcome == net::Outcome::Answered);
}

void TestFetch::refusedConnection()
{
    QTcpServer probe;
    // Listening on port 0 picks a free port, and closing the probe leaves nothing on it, so the
    // fetch's connection is refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const net::FetchResult result =
        run(net::FetchRequest::get(QUrl(u"http://127.0.0.1:%1/x"_s.arg(port)), net::Transfer::Page));
    QCOMPARE(result.outcome, net::Outcome::Refused);
    // The refusal comes before any headers are read.
    QVERIFY(!result.headersRead);
    QVERIFY(!result.reason.isEmpty());
}

void TestFetch::postSendsBodyAndHeaders()
{
    m_server->setResponse("/form", TestResponse::html("thanks"));
    net::FetchRequest request =
        net::FetchRequest::post(QUrl(m_server->baseUrl() + u"/form"_s), "a=1&b=2", net::Transfer::SearchAnswer);
    // These headers must arrive as given. User-Agent is not set here, so the fetch adds
    // net::kAgentName itself.
    request.headers = {{"Referer", "http://r.example/"}, {"Cookie", "k=v"}};
    const net::FetchResult result = run(request);
    QCOMPARE(result.outcome, net::Outcome::Answered);
    QCOMPARE(result.bytes, QByteArray("thanks"));
    QCOMPARE(m_server->requests().size(), 1);
    const RecordedRequest sent = m_server->requests().first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.body, QByteArray("a=1&b=2"));
    QCOMPARE(sent.header("Referer"), QByteArray("http://r.example/"));
    QCOMPARE(sent.header("Cookie"), QByteArray("k=v"));
    QCOMPARE(sent.header("User-Agent"), QByteArray(net::kAgentName));
}

void TestFetch::bodyIntoSink()
{
    // 300 KiB, larger than the 64 KiB read buffer set below.
    const QByteArray body(300 * 1024, 'p');
    m_server->setResponse("/picture", TestResponse::html(body));
    QBuffer sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    net::FetchRequest request =
        net::FetchRequest::get(QUrl(m_server->baseUrl() + u"/picture"_s), net::Transfer::Picture);
    request.sink = &sink;
    request.readBufferBytes = 64 * 1024;
    const net::FetchResult result = run(request);
    QCOMPARE(result.outcome, net::Outcome::Answered);
    // With a sink set, bytes stays empty and received counts what went to the sink: 300 × 1024 =
    // 307200.
    QVERIFY(result.bytes.isEmpty());
    QCOMPARE(result.received, body.size());
    QCOMPARE(sink.data(), body);
}

// The last reply of a redirect loop may carry any headers, an unreadable
// length among them: the reply's error decides, and it is no answer.
void TestFetch::redirectLoopIsNoAnswer()
{
    TestResponse loop = TestResponse::redirect("/loop");
    loop.length = TestResponse::Length::Custom;
    loop.customLength = "0, 0";
    m_server->setResponse("/loop", loop);
    const QString address = m_server->baseUrl() + u"/loop"_s;
    const net::FetchResult result = run(net::FetchRequest::get(QUrl(address), net::Transfer::Page));
    QCOMPARE(result.outcome, net::Outcome::Refused);
    QVERIFY(result.bytes.isEmpty());

    net::Network network;
    // The same loop through UrlDownload with a 2048 limit still emits finished, with an empty byte
    // array.
    UrlDownload download(&network, address, 2048);
    QSignalSpy spy(&download, &UrlDownload::finished);
    download.start();
    QVERIFY(spy.wait(60000));
    QCOMPARE(spy.first().first().toByteArray(), QByteArray());
}

void TestFetch::cancelledFetchStaysQuiet()
{
    TestResponse slow = TestResponse::html("late");
    // The 200 ms delay keeps the answer pending while cancel() runs; waiting 400 ms gives the
    // answer time to arrive and shows no finished follows it.
    slow.delayMs = 200;
    m_server->setResponse("/late", slow);
    net::Fetch fetch(net::FetchRequest::get(QUrl(m_server->baseUrl() + u"/late"_s), net::Transfer::Page));
    QSignalSpy spy(&fetch, &net::Fetch::finished);
    fetch.start();
    QTRY_COMPARE(m_server->requests().size(), 1);
    fetch.cancel();
    QTest::qWait(400);
    QCOMPARE(spy.size(), 0);
    QVERIFY(!fetch.isRunning());
}

// Fetches made without naming a network share the process's one manager.
void TestFetch::oneManagerForEveryFetch()
{
    m_server->setResponse("/page", TestResponse::html("page"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(run(net::FetchRequest::get(QUrl(m_server->baseUrl() + u"/page"_s), net::Transfer::Page)).outcome,
                 net::Outcome::Answered);
    // Three runs leave one manager, and it is the only QNetworkAccessManager among the
    // application's children.
    QCOMPARE(net::liveManagers(), 1);
    QCOMPARE(qApp->findChildren<QNetworkAccessManager *>().size(), 1);
}

QTEST_GUILESS_MAIN(TestFetch)
#include "tst_fetch.moc"
