/*
 * Tests LineProbe against a local TestServer. A list of playlist addresses is probed, each line
 * reports through lineProbed, and finished follows once all of them are done. The server is told
 * per path what to answer. Paths begin with /line/<n>/ so lineOf can map every recorded request
 * back to its line. init() empties the server's answers, records and handler before each test, so
 * one test's traffic never reaches another. The tests cover every outcome kind, a proxy, a newer
 * start() replacing a running one, deleting the probe from its own signal, and an empty list.
 */
#include "detail/lineprobe.h"
#include "net/netpolicy.h"
#include "testproxy.h"
#include "testserver.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers with the HLS playlist content type.
TestResponse playlist(const QByteArray &body)
{
    TestResponse response;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/vnd.apple.mpegurl")));
    response.body = body;
    return response;
}

// A transport-stream body of the given size, one byte repeated.
TestResponse segment(qsizetype size)
{
    TestResponse response;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("video/mp2t")));
    response.body = QByteArray(size, 'G');
    return response;
}

// A media playlist with two segments. The tests serve only seg0.ts, and the request check below
// expects nothing past it to be asked for.
const QByteArray kMediaPlaylist = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg0.ts\n#EXTINF:10,\nseg1.ts\n";

// The line a request belongs to: "/line/<n>/...".
int lineOf(const QByteArray &path)
{
    const QList<QByteArray> parts = path.split('/');
    // "/line/5/seg0.ts" splits into "", "line", "5", "seg0.ts", so the result is 5; any other
    // shape of path gives -1.
    return parts.size() > 2 && parts.at(1) == "line" ? parts.at(2).toInt() : -1;
}

} // namespace

class TestLineProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void linesOfEveryKind();
    void followsTheProxy();
    void newerProbeWins();
    void destroyedFromItsSignal();
    void noLines();

private:
    // For example line(3, "index.m3u8") gives the server's base address followed by
    // /line/3/index.m3u8.
    QString line(int n, const char *rest) const
    {
        return m_server.baseUrl() + u"/line/"_s + QString::number(n) + u'/' + QLatin1String(rest);
    }

    TestServer m_server;
    QNetworkAccessManager *m_manager = nullptr;
    // Set in initTestCase to a port nobody listens on; connecting there is refused, which the
    // tests expect to read as 拒绝.
    quint16 m_deadPort = 0;
};

void TestLineProbe::initTestCase()
{
    QVERIFY(m_server.listen());
    m_manager = net::makeManager(this);
    // A port that was free a moment ago and that nobody listens on.
    QTcpServer dead;
    QVERIFY(dead.listen(QHostAddress::LocalHost));
    m_deadPort = dead.serverPort();
    // Closed at once, so the port stays free and any connection to it is refused.
    dead.close();
}

void TestLineProbe::init()
{
    m_server.clearResponses();
    m_server.clearRequests();
    // An empty handler drops any request handler an earlier test installed.
    m_server.setHandler({});
}

void TestLineProbe::linesOfEveryKind()
{
    // A master with three variants: the best one's playlist and its first
    // segment are fetched.
    m_server.setResponse("/line/0/master.m3u8", playlist("#EXTM3U\n"
                                                         "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\n"
                                                         "360/index.m3u8\n"
                                                         "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1920x1080\n"
                                                         "1080/index.m3u8\n"
                                                         "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1280x720\n"
                                                         "720/index.m3u8\n"));
    m_server.setResponse("/line/0/1080/index.m3u8", playlist(kMediaPlaylist));
    m_server.setResponse("/line/0/1080/seg0.ts", segment(256 * 1024));
    // A slow line: its playlist never comes within the line's time.
    TestResponse never;
    never.neverAnswer = true;
    m_server.setResponse("/line/1/index.m3u8", never);
    m_server.setResponse("/line/3/index.m3u8", TestResponse::html("gone", 404));
    m_server.setResponse("/line/4/index.m3u8", TestResponse::html("<html><body>播放页</body></html>"));
    // More than the cap: the speed is measured on what came up to it.
    m_server.setResponse("/line/5/index.m3u8", playlist(kMediaPlaylist));
    // Two MB past kLineBytes. The probe must stop at the cap, still count the line as measured,
    // and report no more bytes than the cap.
    m_server.setResponse("/line/5/seg0.ts", segment(LineProbe::kLineBytes + 2 * 1024 * 1024));
    // More hanging lines, so several slow lines wait at once and the cap on parallel lines is
    // actually reached.
    m_server.setResponse("/line/6/index.m3u8", never);
    m_server.setResponse("/line/7/index.m3u8", never);

    // Nine addresses. Index 2 targets the dead port, and index 8 is a file address that must be
    // refused without any request.
    const QStringList addresses = {
        line(0, "master.m3u8"), line(1, "index.m3u8"), u"http://127.0.0.1:%1/line/2/index.m3u8"_s.arg(m_deadPort),
        line(3, "index.m3u8"),  line(4, "index.m3u8"), line(5, "index.m3u8"),
        line(6, "index.m3u8"),  line(7, "index.m3u8"), u"file:///etc/passwd"_s,
    };

    LineProbe probe(m_manager);
    QSet<int> started;
    int done = 0;
    int mostAtOnce = 0;
    // Lines that have sent a request minus lines already reported is how many are in flight; its
    // peak is kept. The probe is the context, so the connection ends with it.
    connect(&m_server, &TestServer::requestReceived, &probe, [&](const RecordedRequest &request) {
        started.insert(lineOf(request.path));
        mostAtOnce = qMax(mostAtOnce, int(started.size()) - done);
    });
    // Counting finished lines lets the in-flight count above drop as lines report.
    connect(&probe, &LineProbe::lineProbed, &probe, [&done] { ++done; });
    QSignalSpy probed(&probe, &LineProbe::lineProbed);
    QSignalSpy finished(&probe, &LineProbe::finished);
    probe.start(addresses);
    // start() returns at once; the probing runs in the event loop that finished.wait spins.
    QVERIFY(probe.isRunning());
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.size(), 1);
    // One lineProbed per address, failures included.
    QCOMPARE(probed.size(), addresses.size());
    QVERIFY(!probe.isRunning());
    QVERIFY(mostAtOnce <= LineProbe::kLinesAtOnce);

    const QList<LineFigures> figures = probe.figures();
    QVERIFY(figures.at(0).measured());
    QCOMPARE(figures.at(0).height, 1080);
    QCOMPARE(figures.at(0).segmentBytes, 256 * 1024);
    QVERIFY(figures.at(0).bytesPerSecond > 0);
    QCOMPARE(figures.at(1).failure, u"超时"_s);
    QCOMPARE(figures.at(2).failure, u"拒绝"_s);
    QCOMPARE(figures.at(3).failure, u"HTTP 404"_s);
    QCOMPARE(figures.at(4).failure, u"不是播放列表"_s);
    QVERIFY(figures.at(5).measured());
    // A media playlist carries no resolution, so its height stays 0.
    QCOMPARE(figures.at(5).height, 0);
    QVERIFY(figures.at(5).segmentBytes > 0);
    QVERIFY(figures.at(5).segmentBytes <= LineProbe::kLineBytes);
    QCOMPARE(figures.at(6).failure, u"超时"_s);
    QCOMPARE(figures.at(7).failure, u"超时"_s);
    QCOMPARE(figures.at(8).failure, u"不是播放列表"_s);
    QCOMPARE(lines::bestLine(figures), 0);
    QCOMPARE(lines::figuresText(figures.at(5)).left(5), u"未知 · "_s);

    // Of the master only the best variant was asked for.
    QStringList paths;
    for (const RecordedRequest &request : m_server.requests()) {
        if (lineOf(request.path) == 0)
            paths.append(QString::fromUtf8(request.path));
    }
    paths.sort();
    QCOMPARE(paths, (QStringList{u"/line/0/1080/index.m3u8"_s, u"/line/0/1080/seg0.ts"_s, u"/line/0/master.m3u8"_s}));
    // Every request carried the program's agent name.
    for (const RecordedRequest &request : m_server.requests())
        QCOMPARE(request.header("User-Agent"), QByteArray(net::kAgentName));
}

void TestLineProbe::followsTheProxy()
{
    // The answers are registered under the host cdn.example; the test expects both requests to
    // reach m_server under that host once testproxy::through(m_server) is set.
    m_server.setResponse(u"cdn.example"_s, "/line/0/index.m3u8", playlist(kMediaPlaylist));
    m_server.setResponse(u"cdn.example"_s, "/line/0/seg0.ts", segment(1000));
    testproxy::through(m_server);
    LineProbe probe(m_manager);
    QSignalSpy finished(&probe, &LineProbe::finished);
    probe.start({u"http://cdn.example/line/0/index.m3u8"_s});
    QVERIFY(finished.wait(30000));
    // The proxy is cleared before the checks, so a failing check does not leave it set for later
    // tests.
    testproxy::none();
    QVERIFY(probe.figures().at(0).measured());
    QCOMPARE(probe.figures().at(0).segmentBytes, 1000);
    // Exactly two requests: the playlist and seg0.ts.
    QCOMPARE(m_server.requests().size(), 2);
    QCOMPARE(m_server.requests().at(0).host, u"cdn.example"_s);
}

void TestLineProbe::newerProbeWins()
{
    m_server.setResponse("/line/0/index.m3u8", playlist(kMediaPlaylist));
    m_server.setResponse("/line/0/seg0.ts", segment(1000));
    TestResponse never;
    never.neverAnswer = true;
    m_server.setResponse("/line/1/index.m3u8", never);

    LineProbe probe(m_manager);
    QSignalSpy probed(&probe, &LineProbe::lineProbed);
    QSignalSpy finished(&probe, &LineProbe::finished);
    // Two hanging copies of one line. Waiting for the first request makes sure the probe is really
    // running when start() is called again.
    probe.start({line(1, "index.m3u8"), line(1, "index.m3u8")});
    QTRY_VERIFY(!m_server.requests().isEmpty());
    // The second start() replaces the first. The hanging lines never report, so exactly one
    // lineProbed arrives, for index 0 of the new list.
    probe.start({line(0, "index.m3u8")});
    QVERIFY(finished.wait(30000));
    QCOMPARE(probed.size(), 1);
    QCOMPARE(probed.at(0).at(0).value<qsizetype>(), 0);
    QVERIFY(probe.figures().at(0).measured());

    // A cancel() right after start() stops the probe and sends no finished; the short wait gives
    // any stray signal time to show.
    probe.start({line(1, "index.m3u8")});
    probe.cancel();
    QVERIFY(!probe.isRunning());
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
}

void TestLineProbe::destroyedFromItsSignal()
{
    m_server.setResponse("/line/4/index.m3u8", TestResponse::html("nothing"));
    // QPointer becomes null once the probe is deleted inside its own lineProbed handler. Two lines
    // keep more work pending at the moment it is deleted.
    QPointer<LineProbe> probe = new LineProbe(m_manager);
    bool seen = false;
    connect(probe, &LineProbe::lineProbed, probe, [&] {
        seen = true;
        delete probe;
    });
    probe->start({line(4, "index.m3u8"), line(4, "index.m3u8")});
    QTRY_VERIFY(seen);
    QVERIFY(!probe);
    // Keeps the event loop running so any callbacks still queued for the deleted probe get their
    // chance to run.
    QTest::qWait(50);
}

void TestLineProbe::noLines()
{
    LineProbe probe(m_manager);
    QSignalSpy finished(&probe, &LineProbe::finished);
    // An empty list still ends with exactly one finished.
    probe.start({});
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(TestLineProbe)
#include "tst_lineprobe.moc"
