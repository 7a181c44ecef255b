/*
 * Tests PosterFetch, which fetches one poster address and answers with fetched(address, bytes);
 * the bytes are empty when there is no picture. m_server is set as the proxy for the whole test
 * case, so the example host names reach it. The cases are: a plain fetch, redirects, the picture
 * size limit from net::limits, each way a response can fail, addresses refused without any
 * request, a newer fetch replacing an older one, and cancelling or deleting a fetch mid-way.
 */
#include "detail/posterfetch.h"
#include "net/netpolicy.h"
#include "testproxy.h"
#include "testserver.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Read from net::limits, so the rows sized from it follow whatever that limit is.
qint64 maxBytes()
{
    return net::limits(net::Transfer::Picture).maxBytes;
}

} // namespace

class TestPosterFetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void fetchesFromTheServer();
    void followsRedirectsOnTheWeb();
    void bodyAtTheLimitArrives();
    void noPicture_data();
    void noPicture();
    void onlyWebAddresses_data();
    void onlyWebAddresses();
    void newerFetchWins();
    void cancelAndDestroy();

private:
    TestServer m_server;
    QTemporaryDir m_dir;
    QString m_fifo;
};

void TestPosterFetch::initTestCase()
{
    QVERIFY(m_server.listen());
    // Left in place for every test: every http request goes through m_server.
    testproxy::through(m_server);
    QVERIFY(m_dir.isValid());
    // Opening a FIFO for reading would block until a writer comes: a fetch
    // that touched it would hang this test.
    m_fifo = m_dir.filePath(u"poster.jpg"_s);
    // mkfifo returns 0 on success; the FIFO, named like a poster, is used by rows of
    // onlyWebAddresses.
    QCOMPARE(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
}

void TestPosterFetch::init()
{
    m_server.clearResponses();
    m_server.clearRequests();
}

void TestPosterFetch::fetchesFromTheServer()
{
    // A PNG signature followed by junk, and the exact same bytes are expected back.
    const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n") + " not really";
    m_server.setResponse(u"img.zy0.example"_s, "/upload/a.jpg", TestResponse::html(bytes));
    PosterFetch fetch;
    QSignalSpy spy(&fetch, &PosterFetch::fetched);
    const QString address = u"http://img.zy0.example/upload/a.jpg"_s;
    fetch.fetch(address);
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), address);
    QCOMPARE(spy.at(0).at(1).toByteArray(), bytes);

    QCOMPARE(m_server.requests().size(), 1);
    const RecordedRequest request = m_server.requests().constFirst();
    QCOMPARE(request.method, "GET");
    QCOMPARE(request.host, u"img.zy0.example"_s);
    // The request must ask for a fresh copy rather than a cached one.
    QCOMPARE(request.header("Cache-Control"), "no-cache");
}

void TestPosterFetch::followsRedirectsOnTheWeb()
{
    // A redirect to another host; through the proxy it still lands on m_server, which serves
    // /new.jpg.
    m_server.setResponse("/old.jpg", TestResponse::redirect("http://img.zy1.example/new.jpg"));
    m_server.setResponse("/new.jpg", TestResponse::html("picture"));
    PosterFetch fetch;
    QSignalSpy spy(&fetch, &PosterFetch::fetched);
    fetch.fetch(u"http://img.zy1.example/old.jpg"_s);
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(1).toByteArray(), "picture");
}

void TestPosterFetch::bodyAtTheLimitArrives()
{
    // Exactly the limit still arrives whole; noPicture's oversized rows are one byte more.
    m_server.setResponse("/big.jpg", TestResponse::html(QByteArray(maxBytes(), 'x')));
    PosterFetch fetch;
    QSignalSpy spy(&fetch, &PosterFetch::fetched);
    fetch.fetch(u"http://img.zy0.example/big.jpg"_s);
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 20000);
    QCOMPARE(spy.at(0).at(1).toByteArray().size(), maxBytes());
}

void TestPosterFetch::noPicture_data()
{
    QTest::addColumn<TestResponse>("response");

    // One byte over the limit, used with and without Content-Length.
    const QByteArray oversized(maxBytes() + 1, 'x');
    QTest::newRow("error status") << TestResponse::html("<html>not found</html>", 404);
    TestResponse cut = TestResponse::html(QByteArray(4000, 'x'));
    // The server drops the connection after 1000 of the 4000 announced bytes.
    cut.closeAfter = 1000;
    QTest::newRow("body cut short") << cut;
    QTest::newRow("oversized, announced") << TestResponse::html(oversized);
    TestResponse unannounced = TestResponse::html(oversized);
    unannounced.length = TestResponse::Length::Omit;
    QTest::newRow("oversized, unannounced") << unannounced;
    TestResponse lying = TestResponse::html(QByteArray(100, 'x'));
    lying.length = TestResponse::Length::Custom;
    // Content-Length far above the limit while only 100 bytes follow; the row expects no picture.
    lying.customLength = "99999999999";
    QTest::newRow("announces a huge length") << lying;
    TestResponse silent;
    silent.neverAnswer = true;
    QTest::newRow("never answers") << silent;
    // Never silent for long, yet never done within the time limit.
    TestResponse drip = TestResponse::html(QByteArray(1000, 'x'));
    drip.dripMs = 20;
    QTest::newRow("drips past the time limit") << drip;
    // A redirect from http to a local file must not be followed.
    QTest::newRow("redirect to a local file") << TestResponse::redirect("file:///etc/passwd");
}

void TestPosterFetch::noPicture()
{
    QFETCH(TestResponse, response);
    // Shortens the silence limit to 400 ms for this row only, so silent responses fail well inside
    // the 20 s wait.
    const net::ScopedLimits shortWaits = net::ScopedLimits::withSilence(400);
    m_server.setResponse("/poster.jpg", response);
    PosterFetch fetch;
    QSignalSpy spy(&fetch, &PosterFetch::fetched);
    fetch.fetch(u"http://img.zy0.example/poster.jpg"_s);
    // Each failure still gives exactly one fetched, with the address and empty bytes.
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 20000);
    QCOMPARE(spy.at(0).at(0).toString(), u"http://img.zy0.example/poster.jpg"_s);
    QVERIFY(spy.at(0).at(1).toByteArray().isEmpty());
}

void TestPosterFetch::onlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << QString();
    QTest::newRow("relative to the site") << u"/upload/vod/a.jpg"_s;
    QTest::newRow("relative") << u"upload/a.jpg"_s;
    QTest::newRow("local file") << u"/etc/passwd"_s;
    QTest::newRow("endless device") << u"/dev/zero"_s;
    QTest::newRow("FIFO") << m_fifo;
    QTest::newRow("file address") << u"file:///etc/passwd"_s;
    QTest::newRow("file address of a FIFO") << QUrl::fromLocalFile(m_fifo).toString();
    QTest::newRow("file address with a host") << u"file://img.zy0.example/a.jpg"_s;
    QTest::newRow("resource") << u":/STRINGTABLE/101"_s;
    QTest::newRow("qrc address") << u"qrc:/STRINGTABLE/101"_s;
    QTest::newRow("data address") << u"data:image/png;base64,iVBORw0KGgo="_s;
    QTest::newRow("ftp") << u"ftp://img.zy0.example/a.jpg"_s;
    QTest::newRow("http without a host") << u"http:///etc/passwd"_s;
    // Windows drive and share paths are refused like any other non-web address.
    QTest::newRow("drive path") << u"C:\\posters\\a.jpg"_s;
    QTest::newRow("share path") << u"\\\\server\\share\\a.jpg"_s;
}

void TestPosterFetch::onlyWebAddresses()
{
    QFETCH(QString, address);
    PosterFetch fetch;
    QSignalSpy spy(&fetch, &PosterFetch::fetched);
    fetch.fetch(address);
    // The refusal arrives later from the event loop, never from inside fetch() itself.
    QCOMPARE(spy.size(), 0); // never from inside fetch()
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), address);
    QVERIFY(spy.at(0).at(1).toByteArray().isEmpty());
    // No refused address produces a request to the server.
    QVERIFY(m_server.requests().isEmpty());
}

void TestPosterFetch::newerFetchWins()
{
    TestResponse slow = TestResponse::html("old picture");
    slow.delayMs = 200;
    m_server.setResponse("/old.jpg", slow);
    m_server.setResponse("/new.jpg", TestResponse::html("new picture"));

    PosterFetch fetch;
    QSignalSpy spy(&fetch, &PosterFetch::fetched);
    fetch.fetch(u"http://img.zy0.example/old.jpg"_s);
    // The second fetch supersedes the slow first one: only one fetched, carrying the new picture.
    fetch.fetch(u"http://img.zy0.example/new.jpg"_s);
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(1).toByteArray(), "new picture");

    // A refused address pending its answer is superseded as well.
    fetch.fetch(u"/etc/passwd"_s);
    fetch.fetch(u"http://img.zy0.example/old.jpg"_s);
    QTRY_COMPARE(spy.size(), 2);
    // Waits past the slow response so a second, stale answer would show up here.
    QTest::qWait(300);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).toString(), u"http://img.zy0.example/old.jpg"_s);
    QCOMPARE(spy.at(1).at(1).toByteArray(), "old picture");
}

void TestPosterFetch::cancelAndDestroy()
{
    TestResponse slow = TestResponse::html("picture");
    slow.delayMs = 100;
    m_server.setResponse("/slow.jpg", slow);

    PosterFetch fetch;
    QSignalSpy spy(&fetch, &PosterFetch::fetched);
    fetch.fetch(u"http://img.zy0.example/slow.jpg"_s);
    // cancel() drops both a running request and a pending refusal, so no fetched follows either.
    fetch.cancel();
    fetch.fetch(u"/relative.jpg"_s);
    fetch.cancel();
    QTest::qWait(250);
    QCOMPARE(spy.size(), 0);

    // Deleting a fetch mid-request or with a refusal pending must emit nothing afterwards.
    for (const QString &address : {u"http://img.zy0.example/slow.jpg"_s, u"/relative.jpg"_s}) {
        auto *running = new PosterFetch;
        running->fetch(address);
        delete running;
    }

    QPointer<PosterFetch> doomed = new PosterFetch;
    // The fetch is deleted inside its own fetched handler; QPointer turns null, and the wait lets
    // any leftover events run.
    connect(doomed.data(), &PosterFetch::fetched, this, [&] { delete doomed.data(); });
    doomed->fetch(u"http://img.zy0.example/slow.jpg"_s);
    QTRY_VERIFY(doomed.isNull());
    QTest::qWait(150);
}

QTEST_GUILESS_MAIN(TestPosterFetch)
#include "tst_posterfetch.moc"
