#pragma once

#include <QStringView>

// Where `marker` first occurs in `text` at or after `from`, or -1; a negative
// `from` counts as 0. Otherwise the same answer as QStringView::indexOf
// (exact, case-sensitive), but much faster on the short markers and HTML text
// that the page parsers walk: it tests eight positions at a time for the
// marker's first and last character and compares the rest only where both
// match. (Without SSE2 it is indexOf.)
qsizetype findMarker(QStringView text, QStringView marker, qsizetype from = 0);

// Where the first of two markers occurs in `text` at or after `from`, in one
// pass, and which one it is (0: `one`, 1: `other`; `one` where both begin at
// the same place). `at` is -1 when neither occurs.
struct MarkerHit
{
    qsizetype at = -1;
    int which = -1;
};
MarkerHit findFirstOf(QStringView text, QStringView one, QStringView other, qsizetype from = 0);

// Walks the pieces of a text cut at every occurrence of a marker: each piece
// runs from the end of one occurrence to the next one or the end of the text.
// The text before the first occurrence is no piece.
class MarkerPieces
{
public:
    MarkerPieces(QStringView text, QStringView marker)
        : m_text(text), m_marker(marker), m_next(findMarker(text, marker))
    {
    }

    // The text from the next marker on; empty when there is none.
    QStringView rest() const { return m_next < 0 ? QStringView() : m_text.sliced(m_next); }

    bool next(QStringView &piece)
    {
        if (m_next < 0)
            return false;
        const qsizetype from = m_next + m_marker.size();
        m_next = findMarker(m_text, m_marker, from);
        piece = m_text.sliced(from, (m_next < 0 ? m_text.size() : m_next) - from);
        return true;
    }

private:
    QStringView m_text;
    QStringView m_marker;
    qsizetype m_next;
};
