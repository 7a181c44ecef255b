#pragma once

#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Small HLS clips for the player's tests, made with ffmpeg when a test
// starts: a moving test picture at 160×120 with a tone, cut into segments
// of two seconds (or another picture and length, for an ad to splice in).
namespace testclips {

inline bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// Writes `folder`/index.m3u8 and its segments, `seconds` long (a multiple
// of `segmentSeconds`). `picture` is an ffmpeg lavfi source at 25 frames a
// second. False, with ffmpeg's words in `error`, when that failed.
inline bool make(const QString &folder, int seconds, QString *error = nullptr,
                 const QString &picture = QStringLiteral("testsrc2=size=160x120:rate=25"), int segmentSeconds = 2)
{
    QDir().mkpath(folder);
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    const QString length = QString::number(seconds);
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"),
                                            QStringLiteral("-loglevel"),
                                            QStringLiteral("error"),
                                            QStringLiteral("-y"),
                                            QStringLiteral("-f"),
                                            QStringLiteral("lavfi"),
                                            QStringLiteral("-i"),
                                            picture,
                                            QStringLiteral("-f"),
                                            QStringLiteral("lavfi"),
                                            QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=440:sample_rate=44100"),
                                            QStringLiteral("-t"),
                                            length,
                                            QStringLiteral("-c:v"),
                                            QStringLiteral("libx264"),
                                            QStringLiteral("-preset"),
                                            QStringLiteral("ultrafast"),
                                            QStringLiteral("-g"),
                                            QString::number(25 * segmentSeconds),
                                            QStringLiteral("-c:a"),
                                            QStringLiteral("aac"),
                                            QStringLiteral("-b:a"),
                                            QStringLiteral("32k"),
                                            QStringLiteral("-f"),
                                            QStringLiteral("hls"),
                                            QStringLiteral("-hls_time"),
                                            QString::number(segmentSeconds),
                                            QStringLiteral("-hls_list_size"),
                                            QStringLiteral("0"),
                                            QStringLiteral("-hls_segment_filename"),
                                            QStringLiteral("seg%d.ts"),
                                            QStringLiteral("index.m3u8")});
    const bool done =
        ffmpeg.waitForFinished(120'000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    if (!done && error)
        *error = QString::fromLocal8Bit(ffmpeg.readAll());
    return done && QFile::exists(folder + QStringLiteral("/index.m3u8"));
}

// Serves the files under `root` by path ("/<folder>/index.m3u8"); 404 for
// anything else.
inline TestServer::Handler fileHandler(const QString &root)
{
    return [root](const RecordedRequest &request) {
        const QString path = QString::fromUtf8(request.path).section(u'?', 0, 0);
        QFile file(root + path);
        if (path.contains(QStringLiteral("..")) || !file.open(QIODevice::ReadOnly))
            return TestResponse::html("not found", 404);
        TestResponse response;
        response.body = file.readAll();
        const QByteArray type = path.endsWith(QStringLiteral(".m3u8")) ? "application/vnd.apple.mpegurl"
                                : path.endsWith(QStringLiteral(".ts")) ? "video/mp2t"
                                                                       : "text/plain";
        response.headers.append({"Content-Type", type});
        return response;
    };
}

} // namespace testclips
