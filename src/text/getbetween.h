#pragma once

#include <QString>
#include <QStringView>

// The field cutter of every page parser: the text after the first `start`,
// ending at the next `end`, the next `start` or the end of `text`, whichever
// comes first. Empty when `start` does not occur (or is empty). Never fails.
//
// An end marker counts only when it lies wholly before the next `start`.
// The markers are found with the fast marker search (markerfind.h); the cost
// is proportional to the part of `text` actually scanned, so parsers can call
// it many times on large pages.
QString GetBetween(QStringView text, QStringView start, QStringView end);

// The same cut as a view into `text`; no copy is made.
QStringView getBetweenView(QStringView text, QStringView start, QStringView end);

// The same cut when the caller already knows that the first `start` in `text`
// is at `startAt` (-1: it does not occur).
QStringView getBetweenViewAt(QStringView text, qsizetype startAt, QStringView start, QStringView end);
