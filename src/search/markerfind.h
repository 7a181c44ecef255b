#pragma once

#include <QStringView>

// Where `marker` first occurs in `text` at or after `from`, or -1; a negative
// `from` counts as 0. Otherwise the same answer as QStringView::indexOf
// (exact, case-sensitive), but much faster on the short markers and HTML text
// that the result parsers walk: it tests eight positions at a time for the
// marker's first and last character and compares the rest only where both
// match. (Without SSE2 it is indexOf.)
qsizetype findMarker(QStringView text, QStringView marker, qsizetype from = 0);

// The same cut as getBetweenView (the text after the first `start`, ending at
// the next `end`, the next `start` or the end of `text`; empty when `start`
// does not occur), with every marker found by findMarker.
QStringView cutField(QStringView text, QStringView start, QStringView end);

// The same cut when the first `start` in `text` is already known to be at
// `at` (-1: it does not occur).
QStringView cutFieldAt(QStringView text, qsizetype at, QStringView start, QStringView end);
