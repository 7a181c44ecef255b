/*
 * Parses a media playlist line by line into the segments it lists. Each segment carries the key,
 * the initialisation map and the discontinuity flag in force when its URI line was read, and the
 * result also holds every URI met and facts about discontinuity tags. attribute() pulls one
 * NAME=value attribute from a tag line. walk() keeps running state (media sequence, current key,
 * current map, pending discontinuity) that each segment line copies into its segment and then
 * advances or resets.
 */
#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

// A plain reading of a media playlist for the tests, written apart from the
// program's reader: every segment with what decrypts and starts it.
namespace playlistwalk {

using namespace Qt::Literals::StringLiterals;

struct Segment
{
    QString uri; // as written
    double duration = 0;
    QString key; // "NONE", or method + key address + the IV it is decrypted with
    QString map; // the initialisation section's URI, as written
    bool discontinuity = false;
};

struct Walk
{
    QList<Segment> segments;
    QStringList uris;        // every URI: segment lines and URI="…" attributes
    int discontinuities = 0; // tags met in all
    bool discontinuityAtStart = false;
    bool discontinuityAtEnd = false; // after the last segment
    bool doubledDiscontinuity = false;
};

inline QString attribute(const QString &line, const QString &name)
{
    // The name must follow ':' or ',' so it is not matched as the tail of a longer attribute name.
    // Quoted values may hold commas, while unquoted ones end at the next comma.
    const QRegularExpression pattern(u"(?:[:,])"_s + name + u"=(\"[^\"]*\"|[^,]*)"_s);
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return {};
    QString value = match.captured(1);
    if (value.startsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

inline Walk walk(const QString &text)
{
    Walk walk;
    // Starts from #EXT-X-MEDIA-SEQUENCE and rises by one per segment; it becomes the IV when the
    // key tag gives none.
    qint64 sequence = 0;
    QString keyMethod = u"NONE"_s, keyUri, keyIv, map;
    bool discontinuity = false, pendingDiscontinuity = false;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'\uFEFF'))
            line.remove(0, 1);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            if (line.startsWith(u"#EXT-X-MEDIA-SEQUENCE:"))
                sequence = line.mid(22).toLongLong();
            if (line == u"#EXT-X-DISCONTINUITY") {
                ++walk.discontinuities;
                if (pendingDiscontinuity)
                    walk.doubledDiscontinuity = true;
                // discontinuity marks the next segment. pendingDiscontinuity also lets a second
                // tag, or the end of the text, be noticed before any segment arrives.
                pendingDiscontinuity = discontinuity = true;
            }
            const QString uri = attribute(line, u"URI"_s);
            if (!uri.isEmpty())
                walk.uris.append(uri);
            // Key tags carrying KEYFORMAT are ignored, so only a plain key governs the segments.
            if (line.startsWith(u"#EXT-X-KEY:") && attribute(line, u"KEYFORMAT"_s).isEmpty()) {
                keyMethod = attribute(line, u"METHOD"_s);
                keyUri = uri;
                keyIv = attribute(line, u"IV"_s).toLower();
            }
            if (line.startsWith(u"#EXT-X-MAP:"))
                map = uri;
            if (line.startsWith(u"#EXTINF:")) {
                Segment next;
                next.duration = line.mid(8).section(u',', 0, 0).toDouble();
                // #EXTINF opens a segment with no URI yet, and the next non-tag line fills it in.
                walk.segments.append(next);
            }
            continue;
        }
        // A URI line with no #EXTINF before it still becomes a segment, with duration 0.
        if (walk.segments.isEmpty() || !walk.segments.last().uri.isEmpty())
            walk.segments.append(Segment());
        Segment &segment = walk.segments.last();
        segment.uri = line;
        segment.map = map;
        segment.discontinuity = discontinuity;
        if (discontinuity && walk.segments.size() == 1)
            walk.discontinuityAtStart = true;
        if (keyMethod == u"NONE") {
            segment.key = u"NONE"_s;
        } else {
            // With no IV written, the sequence number padded to 32 hex digits is used. For
            // example, sequence 10 gives 0x, then 31 zeros and a.
            const QString iv =
                keyIv.isEmpty() ? u"0x"_s + QString::number(sequence, 16).rightJustified(32, u'0') : keyIv;
            segment.key = keyMethod + u' ' + keyUri + u' ' + iv;
        }
        walk.uris.append(line);
        ++sequence;
        discontinuity = pendingDiscontinuity = false;
    }
    // A tag still pending after the last segment is reported rather than dropped.
    walk.discontinuityAtEnd = pendingDiscontinuity;
    return walk;
}

} // namespace playlistwalk
