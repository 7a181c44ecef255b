// Reading and cleaning HLS playlists on any bytes: the answer is a playlist
// again (or the bytes unchanged when they were none), every address it keeps
// is absolute, at most a quarter of the running time goes, and no
// discontinuity is doubled or left at the end by a removal.
#include "streams/hlsplaylist.h"
#include "streams/playlistcleaner.h"

#include <QString>
#include <QUrl>

#include "fuzzcheck.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool isAbsolute(QStringView uri)
{
    for (const QChar c : uri) {
        if (c.unicode() <= 0x20 || c == u'"')
            return false;
    }
    return hls::hasScheme(uri) && !QUrl(uri.toString()).isRelative();
}

bool carriesUri(QStringView name)
{
    return name == u"#EXT-X-KEY" || name == u"#EXT-X-MAP" || name == u"#EXT-X-MEDIA"
           || name == u"#EXT-X-I-FRAME-STREAM-INF" || name == u"#EXT-X-SESSION-DATA" || name == u"#EXT-X-SESSION-KEY";
}

// True when two discontinuities stand before one segment, or one after the
// last segment.
bool strayDiscontinuity(QStringView text)
{
    bool pending = false;
    for (const hls::Line &at : hls::splitLines(text)) {
        const QStringView line = text.sliced(at.from, at.size).trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'#')) {
            pending = false;
        } else if (hls::tagName(line) == u"#EXT-X-DISCONTINUITY") {
            if (pending)
                return true;
            pending = true;
        }
    }
    return pending;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    static const QUrl origin(u"https://cdn.example/v/1/index.m3u8"_s);
    const hls::Cleaned cleaned = hls::cleanPlaylist(input, origin, [](const QString &absolute) -> QString {
        return u"http://127.0.0.1:1/token/"_s + QString::number(absolute.size()) + u".m3u8"_s;
    });
    if (cleaned.kind == hls::PlaylistKind::NotPlaylist) {
        check(cleaned.text == input);
        return 0;
    }
    const QString output = QString::fromUtf8(cleaned.text);
    check(output.startsWith(u"#EXTM3U"));
    check(hls::kindOf(output) == cleaned.kind);

    for (const hls::Line &at : hls::splitLines(output)) {
        const QStringView line = QStringView(output).sliced(at.from, at.size).trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'#')) {
            check(isAbsolute(line));
            continue;
        }
        const QStringView name = hls::tagName(line);
        if (carriesUri(name)) {
            const QStringView uri = hls::attributeValue(hls::tagValue(line), u"URI");
            check(uri.isNull() || isAbsolute(uri));
        }
    }
    if (cleaned.removedSegments > 0) {
        const QString text = hls::withoutOpening(QString::fromUtf8(input)).toString();
        check(!strayDiscontinuity(output) || strayDiscontinuity(text));
        const hls::MediaPlaylist before = hls::readMediaPlaylist(text, origin);
        check(cleaned.removedSeconds <= before.seconds() / 4 + 1e-6);
        const hls::MediaPlaylist after = hls::readMediaPlaylist(output, origin);
        check(after.segments.size() + cleaned.removedSegments == before.segments.size());
    }
    return 0;
}
