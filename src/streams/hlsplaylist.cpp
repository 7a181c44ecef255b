/*
 * Reads HLS playlist text into line positions, attribute lists, absolute addresses and, for media
 * playlists, segments grouped into blocks between discontinuities. readMediaPlaylist walks the
 * lines once: tag lines fill in the segment still to come, and each address line closes that
 * segment with its resolved URL, whether a cue break covers it, any byte-range offset it inherits,
 * and its block. Addresses go through UriResolver, which tries a cheap string join before falling
 * back to QUrl. The parsing helpers return views into the text they are given, so those views live
 * only as long as that text.
 */
#include "hlsplaylist.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace hls {

namespace {

// A segment never lasts longer than a day; larger numbers are noise.
constexpr double kLongestSegment = 86400;
// A cue's announced break ends when less than this is left of it.
constexpr double kCueSlack = 0.25;

// A plain decimal ("4", "10.000000", "3.336"), as playlists write their
// lengths, read without the general number reader, which costs as much as
// the rest of reading a segment. Its digits make an integer of at most 15
// digits and the point a power of ten; both are exact doubles, so their
// quotient is the correctly rounded value, as the general reader gives.
// -1 for anything else.
double plainDecimal(QStringView text)
{
    // Exact divisors for up to 15 decimals; the 15-digit cap keeps decimals, and so the index,
    // within the table.
    constexpr double kPowersOfTen[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qint64 digits = 0;
    // decimals stays -1 until a point is seen, then counts the digits after it; a second point
    // fails the digit test below, since '.' sorts below '0'.
    int count = 0, decimals = -1;
    for (const QChar c : text) {
        if (c == u'.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        // Signs, exponents, inner spaces and a 16th digit all end here with -1, which sends the
        // text to the general reader.
        if (c < u'0' || c > u'9' || ++count > 15)
            return -1;
        digits = digits * 10 + (c.unicode() - u'0');
        if (decimals >= 0)
            ++decimals;
    }
    if (count == 0)
        return -1;
    // Example: "3.336" gives digits 3336 and decimals 3, so 3336 / 1e3; "4." and "4" both give 4 /
    // 1; ".5" gives 5 / 10.
    return double(digits) / kPowersOfTen[std::max(decimals, 0)];
}

double readSeconds(QStringView text)
{
    const double plain = plainDecimal(text.trimmed());
    if (plain >= 0)
        return std::min(plain, kLongestSegment);
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    // Unreadable, infinite, NaN or negative lengths count as 0 seconds rather than failing the
    // segment: "-2" and "abc" give 0, "1e3" gives 1000.
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return 0;
    return std::min(seconds, kLongestSegment);
}

// The break length a cue announces: "#EXT-X-CUE-OUT:30", "DURATION=30" or
// "PLANNED-DURATION=30"; -1 when it names none.
double announcedSeconds(QStringView value)
{
    // A bare "#EXT-X-CUE-OUT" has a null value from tagValue, so it names no length.
    if (value.isEmpty())
        return -1;
    QStringView duration = attributeValue(value, u"DURATION");
    if (duration.isNull())
        duration = attributeValue(value, u"PLANNED-DURATION");
    // A value with no attribute syntax is taken whole as the length, as in "#EXT-X-CUE-OUT:30"; a
    // list naming neither attribute gives -1.
    if (duration.isNull() && !value.contains(u'='))
        duration = value;
    if (duration.isNull())
        return -1;
    bool ok = false;
    const double seconds = duration.trimmed().toDouble(&ok);
    // A zero or negative length counts as none, so such a break is not timed.
    return ok && std::isfinite(seconds) && seconds > 0 ? seconds : -1;
}

bool isSchemeChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-'
           || c == u'.';
}

bool hasUnsafeChar(QStringView uri)
{
    for (const QChar c : uri) {
        // Control characters, space, '"' and DEL: an address holding any of them is never written
        // out as it stands.
        if (c.unicode() <= 0x20 || c == u'"' || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// True for a relative address that resolves by plain joining: a name or a
// path below the playlist's folder, or a path from the root, in characters
// that need no encoding and without "." or ".." steps.
bool joinsPlainly(QStringView uri)
{
    // Network-path ("//host"), dot-led ("./x", "../x") and query-only addresses need real
    // resolution, so they go to QUrl.
    if (uri.isEmpty() || uri.startsWith(u"//") || uri.at(0) == u'.' || uri.at(0) == u'?')
        return false;
    for (qsizetype k = 0; k < uri.size(); ++k) {
        const char16_t c = uri.at(k).unicode();
        // '%', '#', ':' and non-ASCII are not in the set, so encoded text, fragments and
        // scheme-like text take the QUrl path.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
                           || c == u'_' || c == u'~' || c == u'/' || c == u'=' || c == u'&' || c == u'?' || c == u','
                           || c == u'.';
        if (!plain)
            return false;
        // Rejects "/." anywhere, which covers "a/../b" and "a/./b"; a dot inside a name such as
        // "seg.ts" passes.
        if (c == u'.' && k > 0 && uri.at(k - 1) == u'/')
            return false;
    }
    return true;
}

} // namespace

QStringView withoutOpening(QStringView text)
{
    qsizetype at = 0;
    // Any number of byte order marks and blank characters, in any order, are skipped.
    while (at < text.size() && (text.at(at) == QChar(0xFEFF) || text.at(at).isSpace()))
        ++at;
    return text.sliced(at);
}

PlaylistKind kindOf(QStringView text)
{
    const QStringView opened = withoutOpening(text);
    if (!opened.startsWith(u"#EXTM3U"))
        return PlaylistKind::NotPlaylist;
    // Line by line without a list of them: most lines are segments'.
    qsizetype from = 0;
    while (from < opened.size()) {
        qsizetype end = opened.indexOf(u'\n', from);
        if (end < 0)
            end = opened.size();
        const QStringView line = opened.sliced(from, end - from);
        // Only "#EXT-X-" lines can be master tags; the exact name comparison keeps
        // "#EXT-X-MEDIA-SEQUENCE" from matching "#EXT-X-MEDIA". A text with none of them counts as
        // a media playlist.
        if (line.startsWith(u"#EXT-X-")) {
            const QStringView name = tagName(line);
            if (name == u"#EXT-X-STREAM-INF" || name == u"#EXT-X-I-FRAME-STREAM-INF" || name == u"#EXT-X-MEDIA")
                return PlaylistKind::Master;
        }
        from = end + 1;
    }
    return PlaylistKind::Media;
}

QList<Attribute> readAttributes(QStringView list)
{
    QList<Attribute> attributes;
    qsizetype at = 0;
    const qsizetype size = list.size();
    while (at < size) {
        // Each turn reads one item and leaves past its comma, so every turn advances and the loop
        // ends on any input.
        while (at < size && (list.at(at) == u' ' || list.at(at) == u'\t'))
            ++at;
        const qsizetype nameFrom = at;
        while (at < size && list.at(at) != u'=' && list.at(at) != u',')
            ++at;
        const QStringView name = list.sliced(nameFrom, at - nameFrom).trimmed();
        if (at >= size || list.at(at) == u',') {
            ++at; // a name without a value: skip it
            continue;
        }
        ++at; // '='
        const qsizetype valueFrom = at;
        QStringView value;
        // A quoted value runs to the next quote, or to the end when unclosed, and may hold commas;
        // text between the closing quote and the next comma is left out of the value but stays
        // inside valueSize.
        if (at < size && list.at(at) == u'"') {
            const qsizetype close = list.indexOf(u'"', at + 1);
            const qsizetype valueEnd = close < 0 ? size : close;
            value = list.sliced(at + 1, valueEnd - at - 1);
            at = close < 0 ? size : close + 1;
            while (at < size && list.at(at) != u',')
                ++at;
        } else {
            while (at < size && list.at(at) != u',')
                ++at;
            value = list.sliced(valueFrom, at - valueFrom).trimmed();
        }
        // valueFrom and valueSize span the quotes and any untrimmed spaces, so a caller can
        // replace the whole value: in `URI="a.key",IV=1` the URI value starts at 4 and spans 7
        // characters.
        attributes.append({name, value, valueFrom, at - valueFrom});
        ++at; // ','
    }
    return attributes;
}

QStringView attributeValue(QStringView list, QStringView name)
{
    // Parses the whole list on each call and returns the first attribute of that name; later
    // duplicates are ignored.
    for (const Attribute &attribute : readAttributes(list)) {
        if (attribute.name == name)
            return attribute.value.isNull() ? QStringView(u"") : attribute.value;
    }
    return {};
}

QStringView tagName(QStringView line)
{
    if (!line.startsWith(u"#EXT"))
        return {};
    const qsizetype colon = line.indexOf(u':');
    // Without a colon the whole line is the name, as for "#EXT-X-ENDLIST".
    return (colon < 0 ? line : line.first(colon)).trimmed();
}

QStringView tagValue(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    // A line without a colon gives a null view, which callers read as "no value".
    return colon < 0 ? QStringView() : line.sliced(colon + 1);
}

bool hasScheme(QStringView uri)
{
    if (uri.isEmpty() || !uri.at(0).isLetter() || uri.at(0).unicode() > 0x7F)
        return false;
    for (qsizetype at = 1; at < uri.size(); ++at) {
        if (uri.at(at) == u':')
            return true;
        if (!isSchemeChar(uri.at(at)))
            return false;
    }
    return false;
}

UriResolver::UriResolver(const QUrl &base) : m_base(base)
{
    // A base without an absolute address and host leaves m_root empty, which turns plain joining
    // off in absolute().
    if (!base.isValid() || base.isRelative() || base.host().isEmpty())
        return;
    const QString written = base.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    const qsizetype pathFrom = written.indexOf(u'/', written.indexOf(u"//") + 2);
    if (pathFrom < 0)
        return;
    m_root = written.first(pathFrom);
    m_folder = written.first(written.lastIndexOf(u'/') + 1);
}

QString UriResolver::absolute(QStringView uri) const
{
    const QStringView trimmed = uri.trimmed();
    // An address with a scheme is kept exactly as written, not re-encoded, unless it holds a
    // character that could break the line or a quoted attribute.
    if (hasScheme(trimmed) && !hasUnsafeChar(trimmed))
        return trimmed.toString();
    if (!m_root.isEmpty() && joinsPlainly(trimmed))
        return (trimmed.at(0) == u'/' ? m_root : m_folder) + trimmed;
    const QUrl relative(trimmed.toString(), QUrl::TolerantMode);
    // A scheme-led address that gets this far holds unsafe characters; QUrl's tolerant reading
    // encodes them instead of resolving against the base.
    QUrl resolved = hasScheme(trimmed) ? relative : m_base.resolved(relative);
    if (!resolved.isValid() || resolved.isRelative()) {
        // Text QUrl cannot read: keep every byte, percent-encoded, as a
        // path below the playlist's folder.
        resolved = m_base.resolved(QUrl::fromEncoded(QUrl::toPercentEncoding(trimmed.toString(), "/")));
    }
    QString written = resolved.toString(QUrl::FullyEncoded);
    // Whatever route was taken, the result has to be an absolute address without raw unsafe
    // characters.
    if (!hasScheme(written) || hasUnsafeChar(written))
        written = m_base.toString(QUrl::FullyEncoded); // a base that is no address: nothing better exists
    return written;
}

QString absoluteUri(QStringView uri, const QUrl &base)
{
    return UriResolver(base).absolute(uri);
}

QList<Line> splitLines(QStringView text)
{
    QList<Line> lines;
    qsizetype from = 0;
    // '<=' gives the text after the last LF one more turn; for a text ending in LF that piece is
    // empty and not kept, so "a\n" is one line and "a\n\nb" three.
    while (from <= text.size()) {
        qsizetype end = text.indexOf(u'\n', from);
        const bool last = end < 0;
        if (last)
            end = text.size();
        qsizetype size = end - from;
        // Only a CR right before the LF or the text's end is cut; a CR inside a line stays.
        if (size > 0 && text.at(from + size - 1) == u'\r')
            --size;
        if (!last || size > 0)
            lines.append({from, size});
        from = end + 1;
    }
    return lines;
}

bool isPlaylistTag(QStringView name)
{
    // Exact names only; writeMedia keeps lines with these tags even from segments it removes.
    static constexpr QStringView kTags[] = {
        u"#EXTM3U",
        u"#EXT-X-VERSION",
        u"#EXT-X-TARGETDURATION",
        u"#EXT-X-MEDIA-SEQUENCE",
        u"#EXT-X-DISCONTINUITY-SEQUENCE",
        u"#EXT-X-ENDLIST",
        u"#EXT-X-PLAYLIST-TYPE",
        u"#EXT-X-I-FRAMES-ONLY",
        u"#EXT-X-INDEPENDENT-SEGMENTS",
        u"#EXT-X-START",
        u"#EXT-X-ALLOW-CACHE",
        u"#EXT-X-SERVER-CONTROL",
        u"#EXT-X-PART-INF",
        u"#EXT-X-SKIP",
        u"#EXT-X-DEFINE",
        u"#EXT-X-PRELOAD-HINT",
        u"#EXT-X-RENDITION-REPORT",
    };
    for (const QStringView tag : kTags) {
        if (name == tag)
            return true;
    }
    return false;
}

double MediaPlaylist::seconds() const
{
    double total = 0;
    for (const Segment &segment : segments)
        total += segment.duration;
    return total;
}

MediaPlaylist readMediaPlaylist(const QString &text, const QUrl &base)
{
    MediaPlaylist playlist;
    playlist.text = text;
    playlist.lines = splitLines(text);
    const UriResolver resolver(base);

    // Tag lines fill `next`, which the following address line turns into a segment; cue state and
    // byte-range continuation outlive a single segment and are kept apart from it.
    Segment next;
    bool cueActive = false;
    // Seconds left of the announced break; -1 means untimed, so the break lasts until a cue-in
    // tag.
    double cueLeft = -1;
    qint64 rangeSize = -1, rangeOffset = -1;
    QString previousUrl;
    qint64 previousRangeEnd = -1;

    for (qsizetype index = 0; index < playlist.lines.size(); ++index) {
        // Lines are trimmed, so indented tags and addresses read like plain ones; blank lines
        // neither end nor start a segment.
        const QStringView line = playlist.line(index).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            const QStringView name = tagName(line);
            const QStringView value = tagValue(line);
            if (name == u"#EXTINF") {
                const qsizetype comma = value.indexOf(u',');
                // Text after the comma is the title and is ignored: "10.0,Intro" gives 10.
                next.duration = readSeconds(comma < 0 ? value : value.first(comma));
            } else if (name == u"#EXT-X-DISCONTINUITY") {
                next.discontinuity = true;
            } else if (name == u"#EXT-X-BYTERANGE") {
                const qsizetype at = value.indexOf(u'@');
                bool ok = false;
                // For "1000@0" the size is 1000 and the offset 0; for "500" the offset is left to
                // the segment before.
                rangeSize = (at < 0 ? value : value.first(at)).trimmed().toLongLong(&ok);
                if (!ok || rangeSize < 0)
                    rangeSize = -1;
                rangeOffset = at < 0 ? -1 : value.sliced(at + 1).trimmed().toLongLong(&ok);
                // An unreadable offset drops the whole range rather than guessing where it starts.
                if (at >= 0 && (!ok || rangeOffset < 0))
                    rangeSize = -1; // unreadable: leave the line alone
                // Only a range without its own offset records its line: the line writeMedia may
                // have to complete.
                next.rangeLine = at < 0 && rangeSize >= 0 ? index : -1;
            } else if (name == u"#EXT-X-MEDIA-SEQUENCE") {
                bool ok = false;
                const qint64 sequence = value.trimmed().toLongLong(&ok);
                // A bad or negative sequence number falls back to 0; writeMedia builds IVs on this
                // value.
                playlist.mediaSequence = ok && sequence >= 0 ? sequence : 0;
            } else if (name == u"#EXT-X-ENDLIST") {
                playlist.finished = true;
            } else if (name == u"#EXT-X-PLAYLIST-TYPE") {
                if (value.trimmed() == u"VOD")
                    playlist.finished = true;
            } else if (name == u"#EXT-X-CUE-OUT") {
                cueActive = true;
                // Each cue-out restarts the countdown; a cue-out-cont keeps whatever is left.
                cueLeft = announcedSeconds(value);
            } else if (name == u"#EXT-X-CUE-OUT-CONT") {
                cueActive = true;
            } else if (name == u"#EXT-X-CUE-IN") {
                cueActive = false;
            } else if (name == u"#EXT-X-DATERANGE") {
                // When a date range carries both attributes, SCTE35-OUT wins.
                if (!attributeValue(value, u"SCTE35-OUT").isNull()) {
                    cueActive = true;
                    cueLeft = announcedSeconds(value);
                } else if (!attributeValue(value, u"SCTE35-IN").isNull()) {
                    cueActive = false;
                }
            } else if (name == u"#EXT-X-SCTE35") {
                if (attributeValue(value, u"CUE-OUT") == u"YES") {
                    cueActive = true;
                    // These cues carry no length here, so the break lasts until a cue-in.
                    cueLeft = -1;
                } else if (attributeValue(value, u"CUE-IN") == u"YES") {
                    cueActive = false;
                }
            }
            // Other tags and comments are not parsed; writeMedia copies them by line number.
            continue;
        }

        Segment segment = next;
        segment.uriLine = index;
        segment.url = resolver.absolute(line);
        // cued takes the state before this segment's length is counted off, so the segment that
        // ends a timed break is still cued.
        segment.cued = cueActive;
        segment.byteRange = rangeSize >= 0;
        if (rangeSize >= 0) {
            // Without its own offset, a range continues the previous segment's only when both name
            // the same file and that range's end is known: 1000@0 then 500 on the same file gives
            // offset 1000 and leaves 1500 for the next.
            const qint64 offset = rangeOffset >= 0                                      ? rangeOffset
                                  : previousUrl == segment.url && previousRangeEnd >= 0 ? previousRangeEnd
                                                                                        : -1;
            if (segment.rangeLine >= 0)
                segment.rangeOffset = offset;
            previousRangeEnd = offset >= 0 ? offset + rangeSize : -1;
        } else {
            previousRangeEnd = -1;
        }
        previousUrl = segment.url;
        // rangeLine survives only when the offset was worked out, so writeMedia never appends an
        // unknown offset.
        if (segment.rangeOffset < 0)
            segment.rangeLine = -1;

        // Example: "#EXT-X-CUE-OUT:30" over segments of 10, 10 and 9.8 s leaves 0.2 after the
        // third, below kCueSlack, so those three are cued and a fourth is not.
        if (cueActive && cueLeft >= 0) {
            cueLeft -= segment.duration;
            if (cueLeft < kCueSlack)
                cueActive = false;
        }
        // The first segment always opens block 0, even with a discontinuity before it, so no block
        // is ever empty.
        if (playlist.segments.isEmpty()) {
            playlist.blocks.append({0, 0, 0});
        } else if (segment.discontinuity) {
            playlist.blocks.append({playlist.segments.size(), playlist.segments.size(), 0});
        }
        Block &block = playlist.blocks.last();
        // end always points one past the segment being added, so the current block is closed after
        // every segment.
        block.end = playlist.segments.size() + 1;
        block.seconds += segment.duration;
        segment.block = playlist.blocks.size() - 1;
        playlist.segments.append(segment);

        next = Segment();
        next.firstLine = index + 1;
        // A byte range applies to one segment, unlike cue state, which carries on across
        // addresses.
        rangeSize = -1;
        rangeOffset = -1;
    }
    return playlist;
}

} // namespace hls
