#include "markerfind.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether the middle of the marker (all but its first and last character)
// matches at `at`. Markers are short: a plain loop beats a library call.
inline bool middleMatches(const char16_t *at, const char16_t *marker, qsizetype size)
{
    for (qsizetype i = 1; i < size - 1; ++i) {
        if (at[i] != marker[i])
            return false;
    }
    return true;
}

} // namespace

qsizetype findMarker(QStringView text, QStringView marker, qsizetype from)
{
    const qsizetype size = marker.size();
    if (from < 0)
        from = 0;
    if (size < 2 || from > text.size())
        return text.indexOf(marker, from);
    const qsizetype lastStart = text.size() - size; // the last position a whole marker fits at
    const char16_t *chars = text.utf16();
    const char16_t *wanted = marker.utf16();
    qsizetype at = from;

#if defined(__SSE2__)
    // Eight positions per vector: the lanes where the first character of the
    // marker matches at the position and its last character size - 1 further
    // on. Only those positions are compared in full.
    const __m128i firsts = _mm_set1_epi16(short(wanted[0]));
    const __m128i lasts = _mm_set1_epi16(short(wanted[size - 1]));
    // Two bits per position, lowest position first.
    const auto candidates = [&](qsizetype base) -> unsigned {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + base));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + base + size - 1));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(head, firsts), _mm_cmpeq_epi16(tail, lasts))));
    };
    const auto verify = [&](qsizetype base, unsigned bits) -> qsizetype {
        while (bits != 0) {
            const int bit = std::countr_zero(bits);
            const qsizetype position = base + bit / 2;
            if (middleMatches(chars + position, wanted, size))
                return position;
            bits &= ~(3u << bit);
        }
        return -1;
    };
    if (lastStart - at + 1 >= 8) {
        for (; at + 15 <= lastStart; at += 16) {
            const unsigned bits = candidates(at) | candidates(at + 8) << 16;
            if (bits != 0) {
                if (const qsizetype found = verify(at, bits); found >= 0)
                    return found;
            }
        }
        if (at + 7 <= lastStart) {
            if (const qsizetype found = verify(at, candidates(at)); found >= 0)
                return found;
            at += 8;
        }
        // The last few positions: one more vector that ends exactly at the
        // last position. The positions it shares with the one before had no
        // match.
        return at <= lastStart ? verify(lastStart - 7, candidates(lastStart - 7)) : -1;
    }
    for (; at <= lastStart; ++at) {
        if (chars[at] == wanted[0] && chars[at + size - 1] == wanted[size - 1]
            && middleMatches(chars + at, wanted, size))
            return at;
    }
    return -1;
#else
    return text.indexOf(marker, at);
#endif
}

QStringView cutField(QStringView text, QStringView start, QStringView end)
{
    return cutFieldAt(text, start.isEmpty() ? -1 : findMarker(text, start), start, end);
}

QStringView cutFieldAt(QStringView text, qsizetype at, QStringView start, QStringView end)
{
    if (at < 0 || start.isEmpty())
        return {};
    const QStringView rest = text.sliced(at + start.size());
    const qsizetype endAt = end.isEmpty() ? -1 : findMarker(rest, end);
    // A second start marker cuts the field only when it begins before the
    // end marker is complete, so look for it no further than that.
    const qsizetype window = endAt < 0 ? rest.size() : qMin(rest.size(), endAt + end.size() + start.size() - 1);
    const qsizetype nextStart = findMarker(rest.first(window), start);
    if (nextStart >= 0 && (endAt < 0 || endAt + end.size() > nextStart))
        return rest.first(nextStart);
    if (endAt >= 0)
        return rest.first(endAt);
    return rest;
}
