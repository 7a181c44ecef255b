/*
 * Rewrites a fetched playlist for the player. cleanPlaylist decodes and classifies the text;
 * writeMaster then sends variant and rendition playlists through the caller's address function and
 * makes every other address absolute, while writeMedia copies a media playlist without the
 * segments of removed blocks. writeMedia keeps two maps from a state slot (key per format,
 * initialisation section, bit rate) to the tag line that sets it: what the origin has in force and
 * what has been written so far. After the first removal it compares the two before each kept
 * segment and writes again whatever differs.
 */
#include "playlistcleaner.h"

#include <QMap>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace hls {

namespace {

// Tags whose URI attribute names another playlist: in a master playlist they
// go through the server like the variant streams.
bool namesPlaylist(QStringView name)
{
    return name == u"#EXT-X-MEDIA" || name == u"#EXT-X-I-FRAME-STREAM-INF";
}

bool carriesUri(QStringView name)
{
    return namesPlaylist(name) || name == u"#EXT-X-KEY" || name == u"#EXT-X-MAP" || name == u"#EXT-X-SESSION-DATA"
           || name == u"#EXT-X-SESSION-KEY" || name == u"#EXT-X-PART" || name == u"#EXT-X-PRELOAD-HINT"
           || name == u"#EXT-X-RENDITION-REPORT";
}

// `line` with the value of its URI attribute replaced by `rewrite`'s answer.
template <typename Rewrite> QString withUri(QStringView line, Rewrite rewrite)
{
    // A tag without a colon has no attribute list and is kept as it is.
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return line.toString();
    const QStringView list = line.sliced(colon + 1);
    for (const Attribute &attribute : readAttributes(list)) {
        if (attribute.name != u"URI")
            continue;
        // valueFrom counts from the start of the list after the colon, hence colon + 1.
        const qsizetype from = colon + 1 + attribute.valueFrom;
        // Only the first URI attribute is replaced; the span replaced includes its quotes and
        // anything up to the next comma, and the new value is always quoted, so URI=a.key becomes
        // URI="…absolute…".
        return line.first(from) + u'"' + rewrite(attribute.value) + u'"' + line.sliced(from + attribute.valueSize);
    }
    return line.toString();
}

QString absoluteLine(QStringView line, const QUrl &base)
{
    // Every tag with an address is an "#EXT-X-" one; most lines are #EXTINF.
    if (!line.startsWith(u"#EXT-X-"))
        return line.toString();
    const QStringView name = tagName(line);
    if (!carriesUri(name))
        return line.toString();
    return withUri(line, [&](QStringView uri) { return absoluteUri(uri, base); });
}

// The state a tag sets for every later segment, by slot: one key per key
// format, the initialisation section, the bit rate. Empty for other tags.
QString stickySlot(QStringView line)
{
    if (!line.startsWith(u"#EXT-X-"))
        return {};
    const QStringView name = tagName(line);
    // Keys of different KEYFORMATs can be in force together, so each format has its own slot; no
    // KEYFORMAT counts as the identity format.
    if (name == u"#EXT-X-KEY") {
        const QStringView format = attributeValue(tagValue(line), u"KEYFORMAT");
        return u"KEY "_s + (format.isNull() ? u"identity"_s : format.toString());
    }
    if (name == u"#EXT-X-MAP")
        return u"MAP"_s;
    if (name == u"#EXT-X-BITRATE")
        return u"BITRATE"_s;
    return {};
}

// A key that decrypts with the media sequence number as its IV.
bool takesSequenceAsIv(const QString &slot, QStringView keyLine)
{
    if (slot != u"KEY identity")
        return false;
    const QStringView list = tagValue(keyLine);
    const QStringView method = attributeValue(list, u"METHOD");
    // METHOD=NONE, or a key that names its own IV, keeps its line unchanged.
    return (method == u"AES-128" || method == u"SAMPLE-AES") && attributeValue(list, u"IV").isNull();
}

QString withIv(const QString &keyLine, qint64 sequence)
{
    // The 128-bit IV is the sequence number as 32 hex digits: sequence 255 gives "IV=0x" followed
    // by 30 zeros and "ff".
    return keyLine + u",IV=0x"_s + QString::number(quint64(sequence), 16).rightJustified(32, u'0');
}

void appendLine(QString &out, QStringView line)
{
    out += line;
    out += u'\n';
}

} // namespace

QString writeMaster(const QString &text, const QUrl &base, const PlaylistAddress &playlistAddress)
{
    // The address is made absolute first, then mapped by the caller; without a mapping it is only
    // made absolute.
    const auto throughServer = [&](QStringView uri) {
        const QString absolute = absoluteUri(uri, base);
        return playlistAddress ? playlistAddress(absolute) : absolute;
    };
    QString out;
    out.reserve(text.size() + text.size() / 4);
    // Set by #EXT-X-STREAM-INF, so that only the address line right after it goes through the
    // server.
    bool variantNext = false;
    for (const Line &at : splitLines(text)) {
        const QStringView line = QStringView(text).sliced(at.from, at.size);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            appendLine(out, trimmed);
        } else if (trimmed.startsWith(u'#')) {
            const QStringView name = tagName(trimmed);
            if (name == u"#EXT-X-STREAM-INF")
                variantNext = true;
            if (namesPlaylist(name))
                appendLine(out, withUri(trimmed, throughServer));
            else
                appendLine(out, absoluteLine(trimmed, base));
        } else {
            // An address line that follows no #EXT-X-STREAM-INF is only made absolute.
            appendLine(out, variantNext ? throughServer(trimmed) : absoluteUri(trimmed, base));
            variantNext = false;
        }
    }
    return out;
}

QString writeMedia(const MediaPlaylist &playlist, const QList<bool> &removedBlocks, const QUrl &base)
{
    QString out;
    out.reserve(playlist.text.size() + playlist.text.size() / 4);
    // Both maps hold, per stickySlot key, the last full tag line seen for that slot.
    QMap<QString, QString> inForce; // as the origin's playlist has it
    QMap<QString, QString> written; // as ours has it so far
    const auto follow = [](QMap<QString, QString> &state, const QString &line) {
        const QString slot = stickySlot(line);
        if (!slot.isEmpty())
            state.insert(slot, line);
    };

    // removedBefore: some segment has been dropped; removedSinceKept: one has been dropped since
    // the last kept segment; keptBefore: a segment has been written.
    bool removedBefore = false, removedSinceKept = false, keptBefore = false;
    qsizetype previousKept = -1;
    const QList<Segment> &segments = playlist.segments;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const Segment &segment = segments.at(i);
        // Blocks past the end of removedBlocks are kept.
        const bool removed = removedBlocks.value(segment.block, false);
        if (removed) {
            for (qsizetype k = segment.firstLine; k < segment.uriLine; ++k) {
                const QString line = absoluteLine(playlist.line(k).trimmed(), base);
                follow(inForce, line);
                // Only playlist-wide tags leave a removed segment, so the header survives when the
                // first block goes; its KEY, MAP and BITRATE lines are only remembered in inForce.
                if (isPlaylistTag(tagName(line)))
                    appendLine(out, line);
            }
            removedBefore = removedSinceKept = true;
            continue;
        }

        // Until the first removal the output follows the origin line for line, so both maps agree
        // and nothing needs restoring.
        if (!removedBefore) {
            for (qsizetype k = segment.firstLine; k < segment.uriLine; ++k) {
                const QString line = absoluteLine(playlist.line(k).trimmed(), base);
                follow(inForce, line);
                follow(written, line);
                appendLine(out, line);
            }
        } else {
            // One discontinuity stands for the segment's own and for any removed run before it;
            // with no kept segment before it, none is written.
            if (keptBefore && (segment.discontinuity || removedSinceKept))
                appendLine(out, u"#EXT-X-DISCONTINUITY");
            QSet<QString> setHere;
            for (qsizetype k = segment.firstLine; k < segment.uriLine; ++k) {
                const QString slot = stickySlot(playlist.line(k).trimmed());
                if (!slot.isEmpty())
                    setHere.insert(slot);
            }
            for (auto state = inForce.cbegin(); state != inForce.cend(); ++state) {
                // A slot is skipped when this segment sets it itself, when the output already has
                // the origin's line, or when it is a sequence-IV key, which is written per segment
                // below.
                if (setHere.contains(state.key()) || written.value(state.key()) == state.value()
                    || takesSequenceAsIv(state.key(), state.value()))
                    continue;
                appendLine(out, state.value());
                written.insert(state.key(), state.value());
            }
            for (qsizetype k = segment.firstLine; k < segment.uriLine; ++k) {
                const QStringView trimmed = playlist.line(k).trimmed();
                // The segment's own discontinuities are replaced by the single one above.
                if (tagName(trimmed) == u"#EXT-X-DISCONTINUITY")
                    continue;
                QString line = absoluteLine(trimmed, base);
                // An implied offset counts on the segment just before; when that one was removed,
                // the offset worked out while reading is written: "#EXT-X-BYTERANGE:500" becomes
                // "#EXT-X-BYTERANGE:500@1000".
                if (k == segment.rangeLine && previousKept != i - 1)
                    line = line + u'@' + QString::number(segment.rangeOffset);
                follow(inForce, line);
                follow(written, line);
                appendLine(out, line);
            }
            for (auto state = inForce.cbegin(); state != inForce.cend(); ++state) {
                if (!takesSequenceAsIv(state.key(), state.value()))
                    continue;
                // The IV is the one the origin's numbering gives this segment, mediaSequence + i;
                // it is written again before every kept segment from here on.
                const QString keyed = withIv(state.value(), playlist.mediaSequence + i);
                appendLine(out, keyed);
                written.insert(state.key(), keyed);
            }
        }
        appendLine(out, segment.url);
        keptBefore = true;
        removedSinceKept = false;
        previousKept = i;
    }

    // Lines after the last address, such as #EXT-X-ENDLIST, are copied; with no segments the whole
    // text is copied this way.
    const qsizetype tailFrom = segments.isEmpty() ? 0 : segments.last().uriLine + 1;
    for (qsizetype k = tailFrom; k < playlist.lines.size(); ++k)
        appendLine(out, absoluteLine(playlist.line(k).trimmed(), base));
    return out;
}

Cleaned cleanPlaylist(const QByteArray &bytes, const QUrl &base, const PlaylistAddress &playlistAddress)
{
    Cleaned cleaned;
    // Invalid UTF-8 is replaced while decoding; the original bytes come back only for text that is
    // not a playlist.
    const QString read = QString::fromUtf8(bytes);
    const QString text = withoutOpening(read).toString();
    cleaned.kind = kindOf(text);
    switch (cleaned.kind) {
    case PlaylistKind::NotPlaylist:
        cleaned.text = bytes;
        break;
    case PlaylistKind::Master:
        cleaned.text = writeMaster(text, base, playlistAddress).toUtf8();
        break;
    case PlaylistKind::Media: {
        const MediaPlaylist playlist = readMediaPlaylist(text, base);
        const AdVerdict verdict = findAds(playlist);
        // A media playlist is always rewritten, even when no block is judged an ad, so its
        // addresses become absolute.
        cleaned.text = writeMedia(playlist, verdict.adBlocks, base).toUtf8();
        cleaned.removedSegments = verdict.segments;
        cleaned.removedSeconds = verdict.seconds;
        cleaned.note = verdict.note;
        break;
    }
    }
    return cleaned;
}

} // namespace hls
