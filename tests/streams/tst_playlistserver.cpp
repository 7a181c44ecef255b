/*
 * Runs PlaylistServer against a local TestServer origin and talks to it over raw TCP through
 * RawClient, which sends one hand-written HTTP request and keeps the whole reply until the server
 * closes. init starts a fresh origin and server before each test function and cleanup destroys
 * them; ask builds the request for an address from addressFor and waits for the reply. The tests
 * cover the address form with its token, cleaning of media playlists reached through a master,
 * origin failures and the size cap, refused paths and methods, clients that leave early, twenty
 * requests at once, and the helpers playAddress and removalNotice.
 */
#include "streams/playlistserver.h"

#include "net/netpolicy.h"
#include "testserver.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// One request sent by hand, and everything the server sent back until it
// closed.
class RawClient : public QObject
{
public:
    // The request is written only once connected; data is appended as it arrives, and disconnected
    // marks the end, so callers wait for closed() before reading received().
    RawClient(quint16 port, const QByteArray &request) : m_socket(this)
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { m_received += m_socket.readAll(); });
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] { m_closed = true; });
        connect(&m_socket, &QTcpSocket::connected, this, [this, request] { m_socket.write(request); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

    static QByteArray get(const QString &address, const QByteArray &method = "GET")
    {
        const QUrl url(address);
        const QString target = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded);
        return method + ' ' + target.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

    bool closed() const { return m_closed; }
    const QByteArray &received() const { return m_received; }
    QTcpSocket &socket() { return m_socket; }

    // Reads the three digits after "HTTP/1.1 " (9 characters); an empty or cut reply gives 0.
    int status() const { return m_received.mid(9, 3).toInt(); }
    // Looks only in the head and matches the name regardless of case; splitting on '\n' leaves the
    // '\r' of each line, which trimmed() removes; an absent header gives an empty array.
    QByteArray header(const QByteArray &name) const
    {
        const QByteArray head = m_received.left(m_received.indexOf("\r\n\r\n"));
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith(QByteArray(name.toLower() + ':')))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }
    QByteArray body() const
    {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        // With no blank line yet there is no body.
        return end < 0 ? QByteArray() : m_received.mid(end + 4);
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
    bool m_closed = false;
};

// Byte version of the cleaner test's helper: count 10 s segments named prefix0.ts onward, relative
// to the playlist.
QByteArray film(const QByteArray &prefix, int count)
{
    QByteArray text;
    for (int k = 0; k < count; ++k)
        text += "#EXTINF:10,\n" + prefix + QByteArray::number(k) + ".ts\n";
    return text;
}

// Six 10 s film segments, a 6 s ad of two segments on another host between two discontinuities,
// then six more, closed by ENDLIST so the playlist counts as complete.
const QByteArray kMediaWithAd = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n" + film("a", 6)
                                + "#EXT-X-DISCONTINUITY\n#EXTINF:3,\nhttp://ads.example/x0.ts\n"
                                  "#EXTINF:3,\nhttp://ads.example/x1.ts\n#EXT-X-DISCONTINUITY\n"
                                + film("b", 6) + "#EXT-X-ENDLIST\n";

// Wraps a body in a reply carrying the HLS content type.
TestResponse playlist(const QByteArray &body)
{
    TestResponse response;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/vnd.apple.mpegurl")));
    response.body = body;
    return response;
}

} // namespace

// Lets TestResponse fill a data column in originFails.
Q_DECLARE_METATYPE(TestResponse)

class TestPlaylistServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void masterThenMedia_data();
    void masterThenMedia();
    void originFails_data();
    void originFails();
    void notPlaylistPassedOn();
    void largePlaylist();
    void unknownPaths_data();
    void unknownPaths();
    void headAndOtherMethods();
    void clientLeavesBeforeAnswer();
    void clientLeavesMidAnswer();
    void twentyAtOnce();
    void playAddress();
    void removalNotice();

private:
    std::unique_ptr<RawClient> ask(const QString &address, const QByteArray &method = "GET");

    std::unique_ptr<TestServer> m_origin;
    std::unique_ptr<PlaylistServer> m_server;
};

// Running around every test function, this gives each test an empty request log and a fresh server
// with its own port and token.
void TestPlaylistServer::init()
{
    m_origin = std::make_unique<TestServer>();
    QVERIFY(m_origin->listen());
    m_server = std::make_unique<PlaylistServer>();
    QVERIFY(m_server->start());
}

void TestPlaylistServer::cleanup()
{
    m_server.reset();
    m_origin.reset();
}

std::unique_ptr<RawClient> TestPlaylistServer::ask(const QString &address, const QByteArray &method)
{
    auto client = std::make_unique<RawClient>(m_server->port(), RawClient::get(address, method));
    // On timeout the client is returned anyway with whatever arrived, so the status checks fail
    // instead of the test hanging.
    if (!QTest::qWaitFor([&] { return client->closed(); }, 60000))
        qWarning("no answer from the playlist server");
    return client;
}

void TestPlaylistServer::masterThenMedia_data()
{
    // play is the tag passed to addressFor, and query the suffix every served address must then
    // end with.
    QTest::addColumn<QString>("play");
    QTest::addColumn<QString>("query");
    QTest::newRow("untagged") << QString() << QString();
    // The tag of a play goes on to the variants, and comes back with the news.
    QTest::newRow("tagged") << u"17"_s << u"?play=17"_s;
    // A tag with anything but letters and digits is left off the address altogether.
    QTest::newRow("not letters and digits") << u"1&x=2"_s << QString();
}

void TestPlaylistServer::masterThenMedia()
{
    QFETCH(QString, play);
    QFETCH(QString, query);
    m_origin->setResponse("/v/master.m3u8", playlist("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=2000000\n720/index.m3u8\n"));
    m_origin->setResponse("/v/720/index.m3u8", playlist(kMediaWithAd));
    // playlistServed is expected only once a media playlist has been served, not for the master.
    QSignalSpy served(m_server.get(), &PlaylistServer::playlistServed);

    const QString master = m_server->addressFor(QUrl(m_origin->baseUrl() + u"/v/master.m3u8"_s), play);
    QVERIFY(master.endsWith(u".m3u8"_s + query));
    QVERIFY(master.startsWith(u"http://127.0.0.1:"_s + QString::number(m_server->port()) + u'/' + m_server->token()
                              + u'/'));
    QCOMPARE(m_server->originOf(QUrl(master)), QUrl(m_origin->baseUrl() + u"/v/master.m3u8"_s));
    auto first = ask(master);
    QCOMPARE(first->status(), 200);
    QCOMPARE(first->header("Content-Type"), QByteArray("application/vnd.apple.mpegurl"));
    const QList<QByteArray> masterLines = first->body().split('\n');
    // Four pieces: #EXTM3U, the STREAM-INF line, the variant's served address, and the empty piece
    // after the final newline.
    QCOMPARE(masterLines.size(), 4);
    const QString variant = QString::fromLatin1(masterLines.at(2));
    QVERIFY2(variant.endsWith(u".m3u8"_s + query), qPrintable(variant));
    QCOMPARE(m_server->originOf(QUrl(variant)), QUrl(m_origin->baseUrl() + u"/v/720/index.m3u8"_s));
    QCOMPARE(served.size(), 0);

    auto second = ask(variant);
    QCOMPARE(second->status(), 200);
    const QByteArray media = second->body();
    QVERIFY(!media.contains("ads.example"));
    // Of the two discontinuities, the one joining the film's parts stays; all twelve film segments
    // point straight at the origin folder, not through the server.
    QCOMPARE(media.count("#EXT-X-DISCONTINUITY"), 1);
    QCOMPARE(media.count((m_origin->baseUrl() + u"/v/720/"_s).toLatin1()), 12);
    QCOMPARE(served.size(), 1);
    // The signal reports the master's address, not the variant's, with the count and seconds
    // removed; removalFor gives the same figures for either address.
    QCOMPARE(served.at(0).at(0).toString(), master);
    QCOMPARE(served.at(0).at(1).value<qsizetype>(), 2);
    QCOMPARE(served.at(0).at(2).toDouble(), 6.0);
    QCOMPARE(m_server->removalFor(master).segments, 2);
    QCOMPARE(m_server->removalFor(variant).seconds, 6.0);
    // Exactly two origin fetches, master then variant, and the server sends net::kAgentName as its
    // User-Agent.
    QCOMPARE(int(m_origin->requests().size()), 2);
    QCOMPARE(m_origin->requests().at(0).header("User-Agent"), QByteArray(net::kAgentName));
}

void TestPlaylistServer::originFails_data()
{
    QTest::addColumn<TestResponse>("response");
    QTest::addColumn<QString>("reason");
    QTest::newRow("404") << TestResponse::html("gone", 404) << u"404"_s;
    TestResponse cut = playlist(kMediaWithAd);
    // The reply is cut off by closeAfter partway through; the reason column is empty, so any
    // message text passes.
    cut.closeAfter = 20;
    QTest::newRow("broken off") << cut << QString();
    TestResponse silent;
    silent.neverAnswer = true;
    // The origin never answers, so after 300 ms of silence the server gives up and the message
    // must contain this reason.
    QTest::newRow("silent") << silent << u"秒"_s;
}

void TestPlaylistServer::originFails()
{
    QFETCH(TestResponse, response);
    QFETCH(QString, reason);
    // Lowers the playlist transfer limits for this test only, to 300 ms of silence and a cap of 8
    // MiB.
    const net::ScopedLimits shortWait(net::Transfer::Playlist,
                                      net::Limits{.silenceMs = 300, .totalMs = 0, .maxBytes = 8 * 1024 * 1024});
    m_origin->setResponse("/p.m3u8", response);
    auto client = ask(m_server->addressFor(QUrl(m_origin->baseUrl() + u"/p.m3u8"_s)));
    QCOMPARE(client->status(), 502);
    const QString body = QString::fromUtf8(client->body());
    // Every failure is a 502 whose body opens with the same prefix and contains the reason.
    QVERIFY2(body.startsWith(u"无法获取源播放列表："_s) && body.contains(reason), qPrintable(body));
}

void TestPlaylistServer::notPlaylistPassedOn()
{
    // Anything that is not a playlist goes to the client unchanged with status 200, its content
    // type included.
    const QByteArray page = "<html>\xe6\x97\xa0</html>";
    m_origin->setResponse("/p.m3u8", TestResponse::html(page));
    auto client = ask(m_server->addressFor(QUrl(m_origin->baseUrl() + u"/p.m3u8"_s)));
    QCOMPARE(client->status(), 200);
    QCOMPARE(client->body(), page);
    QCOMPARE(client->header("Content-Type"), QByteArray("text/html; charset=utf-8"));

    // A refused connection is an origin that fails, too.
    quint16 closedPort = 0;
    {
        // The test server is destroyed at the end of the block, so nothing listens on its port by
        // the time the playlist server asks there.
        TestServer gone;
        QVERIFY(gone.listen());
        closedPort = gone.port();
    }
    auto refused = ask(m_server->addressFor(QUrl(u"http://127.0.0.1:"_s + QString::number(closedPort) + u"/a.m3u8"_s)));
    QCOMPARE(refused->status(), 502);
}

void TestPlaylistServer::largePlaylist()
{
    // About 5 MB: an ad in the middle of 100 000 segments with long names.
    QByteArray big = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n";
    // 100 000 entries with 24-character names take the text past 4 MiB; the single ad segment
    // between two discontinuities sits halfway.
    const QByteArray name(24, 'n');
    for (int k = 0; k < 100000; ++k) {
        if (k == 50000)
            big += "#EXT-X-DISCONTINUITY\n#EXTINF:3,\n/ad/x0.ts\n#EXT-X-DISCONTINUITY\n";
        big += "#EXTINF:10,\n" + name + QByteArray::number(k) + ".ts\n";
    }
    big += "#EXT-X-ENDLIST\n";
    QVERIFY(big.size() > 4 * 1024 * 1024);
    m_origin->setResponse("/big.m3u8", playlist(big));
    auto client = ask(m_server->addressFor(QUrl(m_origin->baseUrl() + u"/big.m3u8"_s)));
    QCOMPARE(client->status(), 200);
    // Content-Length must match the body actually received, so the large answer arrives whole.
    QCOMPARE(client->body().size(), client->header("Content-Length").toLongLong());
    QVERIFY(!client->body().contains("/ad/x0.ts"));
    // Each ".ts\n" ends one segment line: all 100 000 film segments remain, and the ad does not.
    QCOMPARE(client->body().count(".ts\n"), 100000);

    // Over the cap of 8 MB: refused.
    QByteArray huge = big;
    // Comment lines of about 1 KB grow the text past 8 MiB; the server refuses it with a 502
    // naming the limit.
    while (huge.size() <= 8 * 1024 * 1024)
        huge += "# filler " + QByteArray(1000, 'f') + '\n';
    m_origin->setResponse("/huge.m3u8", playlist(huge));
    auto refused = ask(m_server->addressFor(QUrl(m_origin->baseUrl() + u"/huge.m3u8"_s)));
    QCOMPARE(refused->status(), 502);
    QVERIFY(QString::fromUtf8(refused->body()).contains(u"8 MB"_s));
}

void TestPlaylistServer::unknownPaths_data()
{
    // Each path must get 404 without any request reaching the origin; {token} is replaced by the
    // server's own token in unknownPaths.
    QTest::addColumn<QString>("path");
    QTest::newRow("root") << u"/"_s;
    QTest::newRow("no token") << u"/aHR0cDovLzEyNy4wLjAuMTo4MC9hLm0zdTg.m3u8"_s;
    QTest::newRow("wrong token") << u"/0123456789abcdef0123456789abcdef/aHR0cDovLzEyNy4wLjAuMTo4MC9hLm0zdTg.m3u8"_s;
    QTest::newRow("token, no id") << u"/{token}/.m3u8"_s;
    QTest::newRow("token, not base64") << u"/{token}/%%%.m3u8"_s;
    QTest::newRow("token, not a web address") << u"/{token}/ZmlsZTovLy9ldGMvcGFzc3dk.m3u8"_s; // file:///etc/passwd
    QTest::newRow("token, deeper") << u"/{token}/a/b.m3u8"_s;
}

void TestPlaylistServer::unknownPaths()
{
    QFETCH(QString, path);
    path.replace(u"{token}"_s, m_server->token());
    RawClient client(m_server->port(), "GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.closed(), 60000);
    QCOMPARE(client.status(), 404);
    QVERIFY(m_origin->requests().isEmpty());
}

void TestPlaylistServer::headAndOtherMethods()
{
    m_origin->setResponse("/v.m3u8", playlist(kMediaWithAd));
    const QString address = m_server->addressFor(QUrl(m_origin->baseUrl() + u"/v.m3u8"_s));
    // HEAD gets the headers, with a positive Content-Length, but no body; POST gets 405 with an
    // Allow header, and a request that cannot be parsed gets 400.
    auto head = ask(address, "HEAD");
    QCOMPARE(head->status(), 200);
    QVERIFY(head->body().isEmpty());
    QVERIFY(head->header("Content-Length").toInt() > 0);

    auto post = ask(address, "POST");
    QCOMPARE(post->status(), 405);
    QCOMPARE(post->header("Allow"), QByteArray("GET, HEAD"));

    RawClient garbage(m_server->port(), "\x01\x02 nonsense\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(garbage.closed(), 60000);
    QCOMPARE(garbage.status(), 400);
}

void TestPlaylistServer::clientLeavesBeforeAnswer()
{
    TestResponse silent;
    silent.neverAnswer = true;
    m_origin->setResponse("/slow.m3u8", silent);
    m_origin->setResponse("/v.m3u8", playlist(kMediaWithAd));
    {
        RawClient leaving(m_server->port(),
                          RawClient::get(m_server->addressFor(QUrl(m_origin->baseUrl() + u"/slow.m3u8"_s))));
        // Waiting until the origin has the request makes sure the fetch has started before the
        // client aborts.
        QTRY_COMPARE_WITH_TIMEOUT(m_origin->requests().size(), 1, 60000);
        leaving.socket().abort();
    }
    // The fetch it started is dropped; the origin sees its connection go.
    QTRY_COMPARE_WITH_TIMEOUT(m_origin->openConnections(), 0, 60000);
    auto next = ask(m_server->addressFor(QUrl(m_origin->baseUrl() + u"/v.m3u8"_s)));
    QCOMPARE(next->status(), 200);
}

void TestPlaylistServer::clientLeavesMidAnswer()
{
    // 200 000 segments make the reply large enough to be still in transit when its first bytes
    // arrive, so the abort lands mid-answer.
    QByteArray big = "#EXTM3U\n";
    for (int k = 0; k < 200000; ++k)
        big += "#EXTINF:10,\nsegment" + QByteArray::number(k) + ".ts\n";
    m_origin->setResponse("/big.m3u8", playlist(big));
    m_origin->setResponse("/v.m3u8", playlist(kMediaWithAd));
    {
        RawClient leaving(m_server->port(),
                          RawClient::get(m_server->addressFor(QUrl(m_origin->baseUrl() + u"/big.m3u8"_s))));
        QTRY_VERIFY_WITH_TIMEOUT(!leaving.received().isEmpty(), 60000);
        leaving.socket().abort();
    }
    auto next = ask(m_server->addressFor(QUrl(m_origin->baseUrl() + u"/v.m3u8"_s)));
    QCOMPARE(next->status(), 200);
}

void TestPlaylistServer::twentyAtOnce()
{
    // Each origin playlist ends in a comment with its number, so every reply can be matched to its
    // request while all twenty are in flight.
    for (int k = 0; k < 20; ++k)
        m_origin->setResponse("/p" + QByteArray::number(k) + ".m3u8",
                              playlist(kMediaWithAd + "# " + QByteArray::number(k) + "\n"));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int k = 0; k < 20; ++k) {
        const QUrl origin(m_origin->baseUrl() + u"/p"_s + QString::number(k) + u".m3u8"_s);
        clients.push_back(std::make_unique<RawClient>(m_server->port(), RawClient::get(m_server->addressFor(origin))));
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(), [](const auto &c) { return c->closed(); }),
                             120000);
    for (int k = 0; k < 20; ++k) {
        QCOMPARE(clients.at(k)->status(), 200);
        QVERIFY(clients.at(k)->body().endsWith(QByteArray("# " + QByteArray::number(k) + "\n")));
        QVERIFY(!clients.at(k)->body().contains("ads.example"));
    }
}

void TestPlaylistServer::playAddress()
{
    // playAddress returns the address unchanged when told not to serve, for a file that is not a
    // playlist, and for a scheme other than http or https; otherwise it hands out an address from
    // the shared server, the same one on each call.
    const QString origin = u"https://cdn.example/v/index.m3u8?t=1"_s;
    QCOMPARE(streams::playAddress(origin, false), origin);
    QCOMPARE(streams::playAddress(u"https://cdn.example/v/film.mp4"_s, true), u"https://cdn.example/v/film.mp4"_s);
    QCOMPARE(streams::playAddress(u"ftp://cdn.example/v/index.m3u8"_s, true), u"ftp://cdn.example/v/index.m3u8"_s);
    const QString served = streams::playAddress(origin, true);
    QVERIFY(served.startsWith(u"http://127.0.0.1:"_s));
    QCOMPARE(PlaylistServer::shared()->originOf(QUrl(served)), QUrl(origin));
    QCOMPARE(streams::playAddress(origin, true), served);
}

void TestPlaylistServer::removalNotice()
{
    // Nothing removed gives an empty notice; seconds are rounded to one decimal, so 16.666665
    // gives 16.7 and 3 gives 3.0.
    QCOMPARE(streams::removalNotice(0, 0), QString());
    QCOMPARE(streams::removalNotice(5, 16.666665), u"已去除 5 段插播广告（共 16.7 秒）"_s);
    QCOMPARE(streams::removalNotice(1, 3), u"已去除 1 段插播广告（共 3.0 秒）"_s);
}

QTEST_GUILESS_MAIN(TestPlaylistServer)
#include "tst_playlistserver.moc"
