/*
 * Tests UrlDownload, which downloads a body asynchronously in chunk reads, and the blocking
 * GetUrlBytes, against a local TestServer with scripted answers. The pure helpers
 * effectiveChunkSize and readPlan are checked on their own, and then the same read sizes are
 * checked on real transfers through readSizes. Further tests cover the request headers and the
 * failures that give empty bytes: a refused port, a non-web address, a redirect loop or a passed
 * cap. Others cover what a silence after partial data returns, proxies, cancelling, and whether
 * events keep flowing. init and cleanup give every test a fresh server and no proxy.
 */
#include "net/netpolicy.h"
#include "net/network.h"
#include "net/urldownload.h"
#include "testproxy.h"
#include "testserver.h"

#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

class TestUrlDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void chunkSize_data();
    void chunkSize();
    void readPlan_data();
    void readPlan();
    void reads_data();
    void reads();
    void capsEndTheDownload_data();
    void capsEndTheDownload();
    void sendsAgentAndBypassesCache();
    void unreachableGivesEmpty();
    void silenceEndsWithWhatArrived();
    void notWebAddressesGiveEmpty_data();
    void notWebAddressesGiveEmpty();
    void redirects_data();
    void redirects();
    void followsSystemProxy();
    void largeBinaryBody();
    void cancelledDownloadStaysQuiet();
    void eventsFlowDuringSlowDownload();

private:
    QByteArray fetch(const QString &path, int chunk = 2048, QList<int> *reads = nullptr);
    // Created in init and deleted in cleanup, so requests() only holds the current test's traffic.
    TestServer *m_server = nullptr;
};

void TestUrlDownload::init()
{
    m_server = new TestServer(this);
    QVERIFY(m_server->listen());
    // No system proxy unless a test sets one through testproxy::through.
    testproxy::none();
}

void TestUrlDownload::cleanup()
{
    delete m_server;
    m_server = nullptr;
    // Clears the proxy even when a test stopped early on a failed check.
    testproxy::none();
}

QByteArray TestUrlDownload::fetch(const QString &path, int chunk, QList<int> *reads)
{
    net::Network network;
    UrlDownload download(&network, path, chunk);
    QSignalSpy spy(&download, &UrlDownload::finished);
    download.start();
    if (!spy.wait(60000))
        qWarning("download did not finish");
    if (reads)
        *reads = download.readSizes();
    return spy.isEmpty() ? QByteArray("<none>") : spy.first().first().toByteArray();
}

void TestUrlDownload::chunkSize_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("used");
    QTest::newRow("2048") << 2048 << 2048;
    // Requests under 1024, including 0 and negative values, are raised to 1024; 1024 and above are
    // used as given.
    QTest::newRow("512") << 512 << 1024;
    QTest::newRow("0") << 0 << 1024;
    QTest::newRow("negative") << -5 << 1024;
    QTest::newRow("1024") << 1024 << 1024;
    QTest::newRow("4096") << 4096 << 4096;
}

void TestUrlDownload::chunkSize()
{
    QFETCH(int, requested);
    QFETCH(int, used);
    QCOMPARE(UrlDownload::effectiveChunkSize(requested), used);
}

void TestUrlDownload::readPlan_data()
{
    QTest::addColumn<qint64>("contentLength");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<qint64>("delivered");
    QTest::addColumn<QList<int>>("reads");

    // With a known length, reads take full chunks until the length is reached: 5000 bytes at 2048
    // give 2048, 2048 and 5000 - 4096 = 904.
    QTest::newRow("known length, whole") << qint64(5000) << 2048 << qint64(5000) << QList<int>{2048, 2048, 904};
    QTest::newRow("exact chunks") << qint64(4096) << 2048 << qint64(4096) << QList<int>{2048, 2048};
    // The chunk of 100 is raised to 1024, so 3000 bytes are read as 1024, 1024 and 952.
    QTest::newRow("small chunk becomes 1024") << qint64(3000) << 100 << qint64(3000) << QList<int>{1024, 1024, 952};
    // When fewer bytes arrive than were announced, reads stop at what arrived: 2500 gives 2048 and
    // 452.
    QTest::newRow("body ends early") << qint64(100000) << 2048 << qint64(2500) << QList<int>{2048, 452};
    // Bytes beyond the Content-Length are not read: with 50 delivered and 10 announced there is
    // one read of 10.
    QTest::newRow("bytes past the length") << qint64(10) << 2048 << qint64(50) << QList<int>{10};
    QTest::newRow("length 0") << qint64(0) << 2048 << qint64(0) << QList<int>{};
    // A length of -1 means unknown, and the reads follow what arrived: 3000 bytes give 2048 and
    // 952, and nothing arrived gives no reads.
    QTest::newRow("unknown length") << qint64(-1) << 2048 << qint64(3000) << QList<int>{2048, 952};
    QTest::newRow("nothing arrived") << qint64(-1) << 2048 << qint64(0) << QList<int>{};
}

void TestUrlDownload::readPlan()
{
    QFETCH(qint64, contentLength);
    QFETCH(int, chunk);
    QFETCH(qint64, delivered);
    QFETCH(QList<int>, reads);
    QCOMPARE(UrlDownload::readPlan(contentLength, chunk, delivered), reads);
}

void TestUrlDownload::reads_data()
{
    QTest::addColumn<TestResponse>("response");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QList<int>>("reads");

    QByteArray body5000(5000, 'a');
    // A repeating a to z pattern, so a misplaced or repeated chunk would change the bytes and fail
    // the comparison.
    for (int i = 0; i < body5000.size(); ++i)
        body5000[i] = char('a' + i % 26);
    TestResponse known;
    known.body = body5000;
    QTest::newRow("known length, three reads") << known << 2048 << body5000 << QList<int>{2048, 2048, 904};

    TestResponse exact;
    exact.body = QByteArray(4096, 'b');
    QTest::newRow("exact two chunks") << exact << 2048 << exact.body << QList<int>{2048, 2048};

    TestResponse small = known;
    // The same 5000 bytes with the chunk raised from 100 to 1024: four full reads of 1024, then
    // 5000 - 4096 = 904.
    QTest::newRow("small chunk becomes 1024") << small << 100 << body5000 << QList<int>{1024, 1024, 1024, 1024, 904};

    TestResponse unknown;
    unknown.body = QByteArray(3000, 'c');
    unknown.length = TestResponse::Length::Omit;
    // Without a Content-Length the last read shrinks to what is left: 3000 bytes give 2048 and
    // 952.
    QTest::newRow("unknown length shrinks chunk") << unknown << 2048 << unknown.body << QList<int>{2048, 952};

    TestResponse unknownDrip = unknown;
    unknownDrip.body = QByteArray(5000, 'd');
    // The body comes in 700-byte pieces every 5 ms, yet the reads are still full 2048 chunks and
    // not one per piece, ending with 904.
    unknownDrip.dripMs = 5;
    unknownDrip.dripBytes = 700;
    QTest::newRow("unknown length in pieces") << unknownDrip << 2048 << unknownDrip.body << QList<int>{2048, 2048, 904};

    TestResponse zero;
    zero.length = TestResponse::Length::Custom;
    zero.customLength = "0";
    // A Content-Length of 0 gives empty bytes and no reads.
    QTest::newRow("content-length 0") << zero << 2048 << QByteArray() << QList<int>{};

    TestResponse notNumber;
    notNumber.body = "hello";
    notNumber.length = TestResponse::Length::Custom;
    notNumber.customLength = "abc";
    // When the Content-Length is not a number, the expected result is two zero bytes and no reads,
    // whatever the body; the next row expects the same for a value beyond 32 bits.
    QTest::newRow("content-length abc") << notNumber << 2048 << QByteArray(2, '\0') << QList<int>{};

    TestResponse huge = notNumber;
    huge.customLength = "99999999999";
    QTest::newRow("content-length past 32 bits") << huge << 2048 << QByteArray(2, '\0') << QList<int>{};

    TestResponse spaced;
    spaced.body = "12345";
    spaced.length = TestResponse::Length::Custom;
    // Spaces around the number are ignored: the length is read as 5 and the body is taken in one
    // read.
    spaced.customLength = "  5 ";
    QTest::newRow("content-length with spaces") << spaced << 2048 << QByteArray("12345") << QList<int>{5};

    TestResponse shortBody;
    shortBody.body = body5000;
    shortBody.closeAfter = 3000;
    // The server closes after 3000 of the 5000 bytes, and the download returns those 3000, read as
    // 2048 and 952.
    QTest::newRow("body shorter than its length") << shortBody << 2048 << body5000.left(3000) << QList<int>{2048, 952};

    TestResponse notFound = TestResponse::html("no such page", 404);
    // A 404 body is returned like any other: 12 bytes in one read.
    QTest::newRow("404 body") << notFound << 2048 << QByteArray("no such page") << QList<int>{12};
}

void TestUrlDownload::reads()
{
    QFETCH(TestResponse, response);
    QFETCH(int, chunk);
    QFETCH(QByteArray, expected);
    QFETCH(QList<int>, reads);
    m_server->setResponse("/page", response);
    QList<int> actualReads;
    QCOMPARE(fetch(m_server->baseUrl() + u"/page"_s, chunk, &actualReads), expected);
    QCOMPARE(actualReads, reads);
}

void TestUrlDownload::sendsAgentAndBypassesCache()
{
    m_server->setResponse("/p", TestResponse::html("x"));
    QCOMPARE(fetch(m_server->baseUrl() + u"/p"_s), QByteArray("x"));
    const RecordedRequest r = m_server->requests().constLast();
    QCOMPARE(r.method, QByteArray("GET"));
    // Every download sends this fixed User-Agent and asks caches not to answer for it with
    // Cache-Control: no-cache.
    QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)"));
    QCOMPARE(r.header("Cache-Control"), QByteArray("no-cache"));
}

void TestUrlDownload::unreachableGivesEmpty()
{
    QTcpServer probe;
    // Listening on localhost and closing at once leaves a free port nothing listens on, so the
    // connection is refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QCOMPARE(fetch(u"http://127.0.0.1:%1/x"_s.arg(port)), QByteArray());
    // GetUrlBytes also gives empty bytes for the refused address.
    QCOMPARE(GetUrlBytes(u"http://127.0.0.1:%1/x"_s.arg(port), 2048), QByteArray());
}

void TestUrlDownload::silenceEndsWithWhatArrived()
{
    // Far beyond the 50 ms before the first bytes, and the total time twice
    // the silence, however busy the machine.
    const net::ScopedLimits shortWaits = net::ScopedLimits::withSilence(2000);
    TestResponse silent;
    silent.neverAnswer = true;
    m_server->setResponse("/silent", silent);
    // A server that never answers gives empty bytes once the silence limit has passed.
    QCOMPARE(fetch(m_server->baseUrl() + u"/silent"_s), QByteArray());

    // Part of the body, then silence longer than the limit.
    m_server->setHandler([](const RecordedRequest &) {
        TestResponse r;
        r.body = QByteArray(2500, 'f');
        r.length = TestResponse::Length::Custom;
        r.customLength = "100000"; // promises more than ever comes
        r.dripMs = 50;
        // A dripBytes of 2500 sends the whole body as one piece after 50 ms.
        r.dripBytes = 2500;
        return r;
    });
    // The handler's answer is sent and then the server keeps the
    // connection open: the download ends after the silence with the bytes.
    QList<int> reads;
    QCOMPARE(fetch(m_server->baseUrl() + u"/stall"_s, 2048, &reads), QByteArray(2500, 'f'));
    // The 2500 bytes that came before the silence are returned, read as 2048 and 452, whereas
    // passing a cap gives nothing.
    QCOMPARE(reads, (QList<int>{2048, 452}));
}

void TestUrlDownload::notWebAddressesGiveEmpty_data()
{
    QTest::addColumn<QString>("address");
    // Empty, relative, local, file:, ftp: and unparsable addresses each give empty bytes.
    QTest::newRow("empty") << QString();
    QTest::newRow("relative") << u"/img/poster.jpg"_s;
    QTest::newRow("local path") << u"/etc/passwd"_s;
    QTest::newRow("file url") << u"file:///etc/passwd"_s;
    QTest::newRow("ftp") << u"ftp://127.0.0.1/x"_s;
    QTest::newRow("garbage") << u"::::"_s;
}

void TestUrlDownload::notWebAddressesGiveEmpty()
{
    QFETCH(QString, address);
    QCOMPARE(fetch(address), QByteArray());
}

void TestUrlDownload::redirects_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("expected");
    // A redirect to a page on the same server is followed, and the target's body is returned.
    QTest::newRow("to a page") << QByteArray("/target") << QByteArray("arrived");
    // A path that redirects to itself never reaches an answer and gives empty bytes.
    QTest::newRow("loop") << QByteArray("/loop") << QByteArray();
    // A loop fails however its answers look: a length that cannot be read
    // or a body of its own does not make it an answer.
    QTest::newRow("loop, length given twice") << QByteArray("/loop-two-lengths") << QByteArray();
    QTest::newRow("loop, length not a number") << QByteArray("/loop-bad-length") << QByteArray();
    QTest::newRow("loop with a body") << QByteArray("/loop-body") << QByteArray();
    // A redirect to a file: address is not followed to the local file, so the result is empty.
    QTest::newRow("to file:") << QByteArray("file:///etc/passwd") << QByteArray();
}

void TestUrlDownload::redirects()
{
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, expected);
    m_server->setResponse("/target", TestResponse::html("arrived"));
    // Every redirect answer is set in every row; only the location of /start changes from row to
    // row.
    m_server->setResponse("/loop", TestResponse::redirect("/loop"));
    TestResponse twoLengths = TestResponse::redirect("/loop-two-lengths");
    // Adds a second Content-Length next to the one the redirect answer already carries.
    twoLengths.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("0")));
    m_server->setResponse("/loop-two-lengths", twoLengths);
    TestResponse badLength = TestResponse::redirect("/loop-bad-length");
    badLength.length = TestResponse::Length::Custom;
    badLength.customLength = "abc";
    m_server->setResponse("/loop-bad-length", badLength);
    TestResponse withBody = TestResponse::redirect("/loop-body");
    withBody.body = "moved";
    m_server->setResponse("/loop-body", withBody);
    m_server->setResponse("/start", TestResponse::redirect(location));
    const QByteArray got = fetch(m_server->baseUrl() + u"/start"_s);
    QCOMPARE(got, expected);
    // Makes sure that no row's result holds text read from the local file.
    QVERIFY(!got.contains("root:"));
}

void TestUrlDownload::followsSystemProxy()
{
    testproxy::through(*m_server);
    // The answer is bound to that host, so only a request naming notice.example receives it.
    m_server->setResponse(u"notice.example"_s, "/yplay/1.html", TestResponse::html("<title>1.0</title>"));
    QCOMPARE(GetUrlBytes(u"http://notice.example/yplay/1.html"_s, 2048), QByteArray("<title>1.0</title>"));
    // The request reached the test server under the requested host name, by way of the proxy.
    QCOMPARE(m_server->requests().constLast().host, u"notice.example"_s);
}

void TestUrlDownload::largeBinaryBody()
{
    // 3 MiB whose bytes are (i * 7919) mod 256, which covers zero and every other byte value, so
    // any text conversion or truncation would change the result.
    QByteArray body(3 * 1024 * 1024, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char((i * 7919) & 0xFF);
    TestResponse r;
    r.body = body;
    m_server->setResponse("/big", r);
    // Under the default limits, a 3 MiB body comes back whole across many chunk reads.
    QCOMPARE(fetch(m_server->baseUrl() + u"/big"_s), body);
}

void TestUrlDownload::cancelledDownloadStaysQuiet()
{
    // The answer comes well after the cancel; whatever a busy machine let
    // through before it, nothing comes after it.
    TestResponse slow = TestResponse::html("late");
    // The server waits 1000 ms before answering, so the cancel below comes first.
    slow.delayMs = 1000;
    m_server->setResponse("/late", slow);
    net::Network network;
    // Parented to the test object, and deleted explicitly at the end.
    auto *download = new UrlDownload(&network, m_server->baseUrl() + u"/late"_s, 2048, this);
    QSignalSpy spy(download, &UrlDownload::finished);
    download->start();
    // Waits until the request has reached the server, so the cancel falls on a request in flight.
    QTRY_COMPARE(m_server->requests().size(), 1);
    // Counts any finished signal that already came, so that only signals after the cancel fail the
    // test.
    const qsizetype before = spy.size();
    download->cancel();
    // 1500 ms covers the 1000 ms delay, giving the late answer time to arrive.
    QTest::qWait(1500);
    QCOMPARE(spy.size(), before);
    delete download;
}

void TestUrlDownload::eventsFlowDuringSlowDownload()
{
    TestResponse slow;
    slow.body = QByteArray(3000, 's');
    // 3000 bytes in 100-byte pieces every 10 ms take about 300 ms.
    slow.dripMs = 10;
    slow.dripBytes = 100;
    m_server->setResponse("/slow", slow);
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start(5);
    QCOMPARE(GetUrlBytes(m_server->baseUrl() + u"/slow"_s, 2048), slow.body);
    // More than five ticks of the 5 ms timer show that GetUrlBytes keeps the event loop running
    // while it blocks.
    QVERIFY2(ticks > 5, qPrintable(QString::number(ticks)));
}

// A page that passes a cap is a failed download: empty bytes, never the part
// that arrived.
void TestUrlDownload::capsEndTheDownload_data()
{
    QTest::addColumn<TestResponse>("response");

    // One byte at a time, each well within the silence limit.
    TestResponse drip;
    drip.body = QByteArray(100, 'd');
    // 100 one-byte pieces 100 ms apart take about 10 s, well past the 3000 ms total time.
    drip.dripMs = 100;
    QTest::newRow("drips past the total time") << drip;
    TestResponse endless;
    // 4 MiB without a Content-Length passes the 64 KiB cap while it is being read.
    endless.body = QByteArray(4 * 1024 * 1024, 'e');
    endless.length = TestResponse::Length::Omit;
    QTest::newRow("body past the byte cap") << endless;
    TestResponse announced;
    // The announced length alone passes the cap, though only 100 bytes are ever sent.
    announced.body = QByteArray(100, 'a');
    announced.length = TestResponse::Length::Custom;
    announced.customLength = "100000000"; // announces more than the cap
    QTest::newRow("length past the byte cap") << announced;
}

void TestUrlDownload::capsEndTheDownload()
{
    QFETCH(TestResponse, response);
    // The drip's pauses stay far below the silence limit on a busy machine.
    const net::ScopedLimits caps(net::Transfer::Page, {.silenceMs = 3000, .totalMs = 3000, .maxBytes = 64 * 1024});
    m_server->setResponse("/page", response);
    // UrlDownload, as fetch runs it, is held to the Page caps set above.
    QCOMPARE(fetch(m_server->baseUrl() + u"/page"_s), QByteArray());
}

QTEST_GUILESS_MAIN(TestUrlDownload)
#include "tst_urldownload.moc"
