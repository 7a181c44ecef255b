// Playlist server: the time to fetch a media playlist of 3,000 segments with
// ten ad blocks through the program's playlist server (which fetches it from
// the origin, takes the ads out and writes every address absolute), over the
// time to fetch the same playlist straight from the origin. Both are fetched
// by one access manager of the benchmark, from the request to the last byte
// of the answer, alternating, after one untimed fetch of each; the figure is
// the median of the per-pair ratios. Beside it, as the floor of any server
// that fetches and relays, the same ratio for the same bytes made no playlist
// by their first line, which the server passes on without cleaning.
//
// The origin is a loopback server on a thread of its own; the playlist
// server lives on the benchmark's main thread, as it lives on the window's
// thread in the program, and fetches through the program's access manager.

#include "benchkit.h"

#include "net/network.h"
#include "streams/playlistserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kGoal = 1.3;
constexpr int kSegments = 3'000;
constexpr int kAdBlocks = 10;
constexpr int kAdSegments = 5; // in each block
constexpr int kPairs = 3 * bench::kRuns;
constexpr int kGiveUpMs = 60'000;

// A film cut into segments of four seconds, named as encoders name them
// (relative to the playlist), with ten breaks of five three-second segments
// from an ad server spliced in between discontinuities: 3,000 segments.
QByteArray adPlaylist()
{
    const int filmSegments = kSegments - kAdBlocks * kAdSegments;
    const int every = filmSegments / (kAdBlocks + 1);
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n";
    int block = 0;
    for (int i = 0; i < filmSegments; ++i) {
        if (i > 0 && i % every == 0 && block < kAdBlocks) {
            text += "#EXT-X-DISCONTINUITY\n";
            for (int j = 0; j < kAdSegments; ++j)
                text += "#EXTINF:3.000000,\nhttps://ad.example.net/break/" + QByteArray::number(block) + "/clip"
                        + QByteArray::number(j) + ".ts\n";
            text += "#EXT-X-DISCONTINUITY\n";
            ++block;
        }
        text += "#EXTINF:4.000000,\n6d3f1c0b9a2e4f70" + QByteArray::number(i).rightJustified(5, '0') + ".ts\n";
    }
    text += "#EXT-X-ENDLIST\n";
    return text;
}

// Milliseconds from the request for `address` to the last byte of its
// answer, whose body goes to `body`.
double fetchMs(QNetworkAccessManager &manager, const QString &address, QByteArray *body)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(address)));
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kGiveUpMs, &loop, [] { qFatal("no answer came"); });
    loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (reply->error() != QNetworkReply::NoError)
        qFatal("%s: %s", qPrintable(address), qPrintable(reply->errorString()));
    *body = reply->readAll();
    reply->deleteLater();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    const net::Network network;

    const QByteArray playlist = adPlaylist();
    // The same bytes with a first line that makes them no playlist: the
    // server passes them on unchanged, so fetching them through it shows
    // what the fetch from the origin and the relaying alone cost.
    QByteArray notPlaylist = playlist;
    notPlaylist.replace(0, 7, "#EXTM3X");
    const bench::ServerThread origin([playlist, notPlaylist](const RecordedRequest &request) {
        TestResponse response;
        response.body = request.path.endsWith("/relayed.m3u8") ? notPlaylist : playlist;
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/vnd.apple.mpegurl")));
        return response;
    });
    const QString direct = origin.baseUrl() + u"/vod/film/index.m3u8"_s;
    PlaylistServer server;
    const QString through = server.addressFor(QUrl(direct));
    const QString relayed = server.addressFor(QUrl(origin.baseUrl() + u"/vod/film/relayed.m3u8"_s));
    if (through.isEmpty() || relayed.isEmpty())
        qFatal("the playlist server cannot listen");

    QNetworkAccessManager client;
    QByteArray straight, cleaned;
    (void)fetchMs(client, direct, &straight);
    (void)fetchMs(client, through, &cleaned);
    if (straight != playlist || cleaned.count(".ts\n") != kSegments - kAdBlocks * kAdSegments
        || cleaned.contains("ad.example.net"))
        qFatal("the playlist server did not take the ads out");

    QByteArray passed;
    (void)fetchMs(client, relayed, &passed);
    if (passed != notPlaylist)
        qFatal("the playlist server changed a body that is no playlist");

    std::vector<double> ratios, relayRatios, directMs, throughMs;
    for (int pair = 0; pair < kPairs; ++pair) {
        directMs.push_back(fetchMs(client, direct, &straight));
        throughMs.push_back(fetchMs(client, through, &cleaned));
        ratios.push_back(throughMs.back() / directMs.back());
        relayRatios.push_back(fetchMs(client, relayed, &passed) / directMs.back());
    }
    const double ratio = bench::median(ratios);
    bench::report(
        "playlist_server",
        u"%1 (through the server %2ms, from the origin %3ms, %4 KB; relaying alone %5)"_s.arg(ratio, 0, 'f', 2)
            .arg(bench::median(throughMs), 0, 'f', 1)
            .arg(bench::median(directMs), 0, 'f', 1)
            .arg(playlist.size() / 1024)
            .arg(bench::median(relayRatios), 0, 'f', 2),
        u"<=%1"_s.arg(kGoal, 0, 'f', 2), ratio <= kGoal);
    return 0;
}
