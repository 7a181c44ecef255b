#include "markerfind.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether the marker's inner characters (all but its first and last) match
// at `at`. Compared from the back: markers of one family, such as
// "xing_vb5" and "xing_vb6", differ near their end.
inline bool innerMatches(const char16_t *at, const char16_t *marker, qsizetype size)
{
    for (qsizetype i = size - 2; i > 0; --i) {
        if (at[i] != marker[i])
            return false;
    }
    return true;
}

#if defined(__SSE2__)

inline __m128i load(const char16_t *at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// Two bits per position of the eight at `at` that hold the character in `wanted`.
inline unsigned equalBits(const char16_t *at, __m128i wanted)
{
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(load(at), wanted)));
}

qsizetype findChar(const char16_t *chars, qsizetype size, qsizetype from, char16_t wanted)
{
    const __m128i wanteds = _mm_set1_epi16(short(wanted));
    qsizetype at = from;
    for (; at + 16 <= size; at += 16) {
        if (const unsigned bits = equalBits(chars + at, wanteds) | equalBits(chars + at + 8, wanteds) << 16)
            return at + std::countr_zero(bits) / 2;
    }
    if (at + 8 <= size) {
        if (const unsigned bits = equalBits(chars + at, wanteds))
            return at + std::countr_zero(bits) / 2;
        at += 8;
    }
    for (; at < size; ++at) {
        if (chars[at] == wanted)
            return at;
    }
    return -1;
}

// The first position from `at` on where the whole marker matches. Eight
// positions per vector: the lanes where the marker's first character matches
// at the position and its last character size - 1 further on; only those are
// compared in full.
qsizetype findLong(const char16_t *chars, qsizetype lastStart, qsizetype at, const char16_t *wanted, qsizetype size)
{
    const __m128i firsts = _mm_set1_epi16(short(wanted[0]));
    const __m128i lasts = _mm_set1_epi16(short(wanted[size - 1]));
    // Two bits per position, lowest position first.
    const auto candidates = [&](qsizetype base) -> unsigned {
        return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(load(chars + base), firsts),
                                                        _mm_cmpeq_epi16(load(chars + base + size - 1), lasts))));
    };
    const auto verify = [&](qsizetype base, unsigned bits) -> qsizetype {
        while (bits != 0) {
            const int bit = std::countr_zero(bits);
            const qsizetype position = base + bit / 2;
            if (innerMatches(chars + position, wanted, size))
                return position;
            bits &= ~(3u << bit);
        }
        return -1;
    };
    if (lastStart - at + 1 < 8) {
        for (; at <= lastStart; ++at) {
            if (chars[at] == wanted[0] && chars[at + size - 1] == wanted[size - 1]
                && innerMatches(chars + at, wanted, size))
                return at;
        }
        return -1;
    }
    for (; at + 15 <= lastStart; at += 16) {
        if (const unsigned bits = candidates(at) | candidates(at + 8) << 16) {
            if (const qsizetype found = verify(at, bits); found >= 0)
                return found;
        }
    }
    if (at + 7 <= lastStart) {
        if (const qsizetype found = verify(at, candidates(at)); found >= 0)
            return found;
        at += 8;
    }
    // The last few positions: one more vector that ends exactly at the last
    // position. The positions it shares with the one before had no match.
    return at <= lastStart ? verify(lastStart - 7, candidates(lastStart - 7)) : -1;
}

#endif

} // namespace

qsizetype findMarker(QStringView text, QStringView marker, qsizetype from)
{
    if (from < 0)
        from = 0;
#if defined(__SSE2__)
    const qsizetype size = marker.size();
    if (size == 0 || from > text.size() - size)
        return text.indexOf(marker, from);
    if (size == 1)
        return findChar(text.utf16(), text.size(), from, marker.front().unicode());
    return findLong(text.utf16(), text.size() - size, from, marker.utf16(), size);
#else
    return text.indexOf(marker, from);
#endif
}

MarkerHit findFirstOf(QStringView text, QStringView one, QStringView other, qsizetype from)
{
    if (from < 0)
        from = 0;
    const qsizetype size = text.size();
    if (from > size)
        return {};
    if (one.isEmpty() || other.isEmpty())
        return {from, one.isEmpty() ? 0 : 1}; // an empty marker is found at once, as by indexOf
    const char16_t *chars = text.utf16();
    const auto occursAt = [&](QStringView marker, qsizetype at) {
        const qsizetype length = marker.size();
        return at + length <= size && chars[at] == marker.front().unicode()
               && chars[at + length - 1] == marker.back().unicode() && innerMatches(chars + at, marker.utf16(), length);
    };
    const auto markerAt = [&](qsizetype at) -> int {
        if (occursAt(one, at))
            return 0;
        return occursAt(other, at) ? 1 : -1;
    };
    qsizetype at = from;

#if defined(__SSE2__)
    // As in findLong, eight positions per vector, now for either marker's
    // first and last character.
    const qsizetype longest = qMax(one.size(), other.size());
    const __m128i oneFirsts = _mm_set1_epi16(short(one.front().unicode()));
    const __m128i oneLasts = _mm_set1_epi16(short(one.back().unicode()));
    const __m128i otherFirsts = _mm_set1_epi16(short(other.front().unicode()));
    const __m128i otherLasts = _mm_set1_epi16(short(other.back().unicode()));
    const qsizetype oneLast = one.size() - 1;
    const qsizetype otherLast = other.size() - 1;
    for (; at + 8 + longest - 1 <= size; at += 8) {
        const __m128i head = load(chars + at);
        const __m128i hits = _mm_or_si128(
            _mm_and_si128(_mm_cmpeq_epi16(head, oneFirsts), _mm_cmpeq_epi16(load(chars + at + oneLast), oneLasts)),
            _mm_and_si128(_mm_cmpeq_epi16(head, otherFirsts),
                          _mm_cmpeq_epi16(load(chars + at + otherLast), otherLasts)));
        for (unsigned bits = unsigned(_mm_movemask_epi8(hits)); bits != 0;) {
            const int bit = std::countr_zero(bits);
            if (const int found = markerAt(at + bit / 2); found >= 0)
                return {at + bit / 2, found};
            bits &= ~(3u << bit);
        }
    }
#endif
    for (; at < size; ++at) {
        if (const int found = markerAt(at); found >= 0)
            return {at, found};
    }
    return {};
}
