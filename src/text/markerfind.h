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
