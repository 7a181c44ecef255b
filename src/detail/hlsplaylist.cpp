/*
 * Reads HLS playlist text into an HlsPlaylist and ranks a master's variants. parsePlaylist walks
 * the body line by line: each #EXT-X-STREAM-INF tag goes through variantOf and readAttributes into
 * a pending variant that the next address line completes, while an address met before any variant
 * becomes the first segment.
 */
#include "hlsplaylist.h"

#include <QByteArrayView>

namespace hls {

namespace {

// Calls `take(name, value)` for each attribute of an attribute list:
// NAME=value pairs separated by commas, where a quoted value may hold commas.
template <typename Take> void readAttributes(QByteArrayView list, Take take)
{
    // Example: BANDWIDTH=800000,CODECS="a,b" gives BANDWIDTH with 800000, then CODECS with a,b.
    qsizetype at = 0;
    while (at < list.size()) {
        const qsizetype equals = list.indexOf('=', at);
        if (equals < 0)
            return;
        const QByteArrayView name = list.sliced(at, equals - at).trimmed();
        qsizetype end = equals + 1;
        QByteArrayView value;
        // Only a quote right after '=' opens a quoted value; without a closing quote it runs to
        // the end, and text between the closing quote and the next comma is skipped.
        if (end < list.size() && list.at(end) == '"') {
            const qsizetype close = list.indexOf('"', end + 1);
            const qsizetype stop = close < 0 ? list.size() : close;
            value = list.sliced(end + 1, stop - end - 1);
            end = close < 0 ? list.size() : close + 1;
            const qsizetype comma = list.indexOf(',', end);
            end = comma < 0 ? list.size() : comma;
        } else {
            const qsizetype comma = list.indexOf(',', end);
            const qsizetype stop = comma < 0 ? list.size() : comma;
            value = list.sliced(end, stop - end).trimmed();
            end = stop;
        }
        take(name, value);
        at = end + 1;
    }
}

HlsVariant variantOf(QByteArrayView attributes)
{
    HlsVariant variant;
    readAttributes(attributes, [&variant](QByteArrayView name, QByteArrayView value) {
        if (name == "RESOLUTION") {
            // 1920x1080 gives 1920 and 1080; nothing before the x, or a side that is not a
            // positive number, leaves both at 0.
            const qsizetype x = value.indexOf('x');
            if (x > 0) {
                bool wide = false;
                bool high = false;
                const int width = value.first(x).toInt(&wide);
                const int height = value.sliced(x + 1).toInt(&high);
                if (wide && high && width > 0 && height > 0) {
                    variant.width = width;
                    variant.height = height;
                }
            }
        } else if (name == "BANDWIDTH") {
            bool ok = false;
            const qint64 bandwidth = value.toLongLong(&ok);
            // Unreadable or non-positive bandwidth counts as 0.
            variant.bandwidth = ok && bandwidth > 0 ? bandwidth : 0;
        }
    });
    return variant;
}

} // namespace

HlsPlaylist parsePlaylist(const QByteArray &body)
{
    HlsPlaylist playlist;
    QByteArrayView text(body);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    text = text.trimmed();
    if (!text.startsWith("#EXTM3U"))
        return playlist;
    playlist.valid = true;

    bool awaitingVariant = false;
    HlsVariant pending;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        // Trimming also drops the CR of CRLF line ends.
        const QByteArrayView line = text.sliced(at, end - at).trimmed();
        at = end + 1;
        if (line.isEmpty())
            continue;
        if (line.startsWith('#')) {
            constexpr QByteArrayView kStreamTag = "#EXT-X-STREAM-INF:";
            if (line.startsWith(kStreamTag)) {
                pending = variantOf(line.sliced(kStreamTag.size()));
                awaitingVariant = true;
            }
            continue;
        }
        const QString uri = QString::fromUtf8(line);
        if (awaitingVariant) {
            pending.uri = uri;
            playlist.variants.append(pending);
            awaitingVariant = false;
        } else if (playlist.firstSegment.isEmpty() && playlist.variants.isEmpty()) {
            playlist.firstSegment = uri;
        }
    }
    // A master keeps no segment, so that early address is dropped.
    if (playlist.isMaster())
        playlist.firstSegment.clear();
    return playlist;
}

qsizetype bestVariant(const HlsPlaylist &playlist)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < playlist.variants.size(); ++i) {
        const HlsVariant &v = playlist.variants.at(i);
        if (best < 0)
            best = i;
        const HlsVariant &b = playlist.variants.at(best);
        // Strictly greater keeps the first of equals; a variant without RESOLUTION has height 0.
        // Example: heights 720, 1080, 1080 with bandwidths 5M, 3M, 4M give index 2.
        if (v.height > b.height || (v.height == b.height && v.bandwidth > b.bandwidth))
            best = i;
    }
    return best;
}

} // namespace hls
