// A real player on a cleaned stream: mpv, headless, plays through the
// playlist server a short clip with an inserted ad, to its end, and finds it
// as long as the clip without the ad. The clip is made here with ffmpeg.
#include "streams/playlistserver.h"

#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The checks compare mpv's duration and final position with this film length alone, not film plus
// ad (15 s), so a player that still saw the 3 s ad would be outside the 0.5 s tolerance.
constexpr double kFilmSeconds = 12; // six segments of 2 s
constexpr double kAdSeconds = 3;    // three segments of 1 s

// Reports mpv's view of the file: its duration once loaded, and at the end
// why it ended and the last position reached.
const QByteArray kReportScript = R"(
local last = -1
mp.observe_property("time-pos", "number", function(_, v) if v then last = v end end)
mp.register_event("file-loaded", function() print("DURATION=" .. tostring(mp.get_property_number("duration"))) end)
mp.register_event("end-file", function(e) print("END=" .. tostring(e.reason) .. " POS=" .. tostring(last)) end)
)";

// Runs the program in folder with stdout and stderr merged, so a failure log shows both; returns
// false, logging the output, when it has not finished within 120 s or exits nonzero.
bool run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAll().constData());
        return false;
    }
    return true;
}

// Builds ffmpeg arguments for a synthetic HLS clip: source is a lavfi video source to which the
// size and rate options are appended, so it must end in '=' or ':' as the callers' "testsrc=" and
// "color=c=red:" do; a sine tone is the audio, the clip is cut to seconds and written as a VOD
// playlist whose segments are named by pattern.
QStringList hlsClip(const QString &source, double seconds, int segmentSeconds, const QString &pattern,
                    const QString &playlist)
{
    // A keyframe every 25 frames at 25 fps, with scene-cut keyframes off, puts one at each whole
    // second, so 1 s and 2 s segments can be cut exactly; -hls_list_size 0 keeps every segment in
    // the playlist.
    return {u"-hide_banner"_s,
            u"-loglevel"_s,
            u"error"_s,
            u"-y"_s,
            u"-f"_s,
            u"lavfi"_s,
            u"-i"_s,
            source + u"size=160x120:rate=25"_s,
            u"-f"_s,
            u"lavfi"_s,
            u"-i"_s,
            u"sine=frequency=440:sample_rate=44100"_s,
            u"-t"_s,
            QString::number(seconds),
            u"-c:v"_s,
            u"libx264"_s,
            u"-preset"_s,
            u"ultrafast"_s,
            u"-g"_s,
            u"25"_s,
            u"-keyint_min"_s,
            u"25"_s,
            u"-sc_threshold"_s,
            u"0"_s,
            u"-c:a"_s,
            u"aac"_s,
            u"-f"_s,
            u"hls"_s,
            u"-hls_time"_s,
            QString::number(segmentSeconds),
            u"-hls_list_size"_s,
            u"0"_s,
            u"-hls_playlist_type"_s,
            u"vod"_s,
            u"-hls_segment_filename"_s,
            pattern,
            playlist};
}

} // namespace

class TestCleanPlayback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playsWithoutTheAd();
};

void TestCleanPlayback::playsWithoutTheAd()
{
    // When either tool is missing, the test is skipped rather than failed.
    const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    const QString mpv = QStandardPaths::findExecutable(u"mpv"_s);
    if (ffmpeg.isEmpty() || mpv.isEmpty())
        QSKIP("ffmpeg and mpv are needed (scripts/deps.sh --test installs them)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The ad segments go in an "ad" subfolder so their request paths contain "/ad/", which the
    // last check looks for.
    QVERIFY(QDir(dir.path()).mkdir(u"ad"_s));
    QVERIFY(run(ffmpeg, hlsClip(u"testsrc="_s, kFilmSeconds, 2, u"film%d.ts"_s, u"film.m3u8"_s), dir.path()));
    QVERIFY(run(ffmpeg, hlsClip(u"color=c=red:"_s, kAdSeconds, 1, u"ad/ad%d.ts"_s, u"ad/ad.m3u8"_s), dir.path()));

    // The episode as a resource site hands it out: the ad spliced in between
    // discontinuities, a third of the way in.
    QByteArray spliced = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    // With the ad placed before film3, the order is film0 to film2, a discontinuity, ad0 to ad2, a
    // discontinuity, then film3 to film5: nine entries and 15 s before cleaning.
    for (int k = 0; k < 6; ++k) {
        if (k == 3) {
            spliced += "#EXT-X-DISCONTINUITY\n";
            for (int a = 0; a < 3; ++a)
                spliced += "#EXTINF:1.000000,\nad/ad" + QByteArray::number(a) + ".ts\n";
            spliced += "#EXT-X-DISCONTINUITY\n";
        }
        spliced += "#EXTINF:2.000000,\nfilm" + QByteArray::number(k) + ".ts\n";
    }
    spliced += "#EXT-X-ENDLIST\n";
    {
        QFile file(dir.filePath(u"episode.m3u8"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(spliced);
    }

    TestServer origin;
    QVERIFY(origin.listen());
    const QString root = dir.path();
    // Serves files from the temporary folder by request path, answering 404 for any path with ".."
    // or a file that cannot be opened; .ts files are labelled as transport streams and anything
    // else as a playlist.
    origin.setHandler([root](const RecordedRequest &request) {
        QFile file(root + QString::fromUtf8(request.path));
        if (request.path.contains("..") || !file.open(QIODevice::ReadOnly))
            return TestResponse::html("not here", 404);
        TestResponse response;
        response.headers.append(
            qMakePair(QByteArray("Content-Type"),
                      QByteArray(request.path.endsWith(".ts") ? "video/mp2t" : "application/x-mpegurl")));
        response.body = file.readAll();
        return response;
    });
    PlaylistServer server;
    // The local address mpv plays; it is reused after playback to look up what was removed from
    // this episode.
    const QString address = server.addressFor(QUrl(origin.baseUrl() + u"/episode.m3u8"_s));
    QVERIFY(!address.isEmpty());

    QFile script(dir.filePath(u"report.lua"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(kReportScript);
    script.close();

    QProcess player;
    player.setProcessChannelMode(QProcess::MergedChannels);
    // Null video and audio outputs with untimed playback let mpv run to the end as fast as it
    // decodes instead of in real time; the message level holds other modules to warnings but lets
    // the report script's prints through.
    player.start(mpv, {u"--no-config"_s, u"--vo=null"_s, u"--ao=null"_s, u"--ytdl=no"_s, u"--osc=no"_s, u"--untimed"_s,
                       u"--ao-null-untimed"_s, u"--msg-level=all=warn,report=info"_s,
                       u"--script="_s + script.fileName(), address});
    QVERIFY(player.waitForStarted(60000));
    // Waits up to 120 s for mpv to exit by itself; on timeout it is killed so that readAll below
    // still has its output for the failure message.
    const bool ended = QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 120000);
    if (!ended) {
        player.kill();
        player.waitForFinished(10000);
    }
    const QString said = QString::fromUtf8(player.readAll());
    QVERIFY2(ended, qPrintable(said));

    // Both patterns match the lines the Lua script prints; an END reason of "eof" means playback
    // reached the end rather than stopping on an error.
    const QRegularExpressionMatch duration = QRegularExpression(u"DURATION=([0-9.]+)"_s).match(said);
    const QRegularExpressionMatch end = QRegularExpression(u"END=(\\w+) POS=([0-9.]+)"_s).match(said);
    QVERIFY2(duration.hasMatch() && end.hasMatch(), qPrintable(said));
    QCOMPARE(end.captured(1), u"eof"_s);
    QVERIFY2(qAbs(duration.captured(1).toDouble() - kFilmSeconds) < 0.5, qPrintable(said));
    QVERIFY2(qAbs(end.captured(2).toDouble() - kFilmSeconds) < 0.5, qPrintable(said));
    // The three 1 s ad segments are expected to be counted as removed for this address.
    QCOMPARE(server.removalFor(address).segments, 3);

    // The player fetched every film segment from the origin, and no ad.
    QStringList fetched;
    // origin.requests() records every path mpv fetched from the origin, so each film segment must
    // be there and no path under /ad/.
    for (const RecordedRequest &request : origin.requests())
        fetched.append(QString::fromUtf8(request.path));
    for (int k = 0; k < 6; ++k)
        QVERIFY2(fetched.contains(u"/film"_s + QString::number(k) + u".ts"_s), qPrintable(fetched.join(u' ')));
    QVERIFY2(!fetched.join(u' ').contains(u"/ad/"_s), qPrintable(fetched.join(u' ')));
}

QTEST_GUILESS_MAIN(TestCleanPlayback)
#include "tst_cleanplayback.moc"
