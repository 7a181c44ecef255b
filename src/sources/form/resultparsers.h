#pragma once

#include "sources/resultrow.h"

#include <QList>
#include <QString>
#include <QStringView>

// The result-page parsers of the global search: pure functions from the page
// text an engine answered to its rows, in page order. Any text gives rows or
// none, in time proportional to its length.
//
// One answer gives at most kMaxRowsPerAnswer rows: the parsers stop there and,
// when `truncated` is given, set it to whether rows were left out (false
// otherwise).

constexpr qsizetype kMaxRowsPerAnswer = 10000;

// Engine 0: one row per table row of the list region.
QList<ResultRow> ParseTablePage(QStringView page, bool *truncated = nullptr);

// How a list item's name is taken: up to the next tag (engines 1 and 2), or
// the whole link text with entities and colour tags stripped (engine 3).
enum class NameStep { Plain, Engine3 };

// Engines 1 to 3: one row per list item; every link starts with siteAddress.
QList<ResultRow> ParseListPage(QStringView page, const QString &siteAddress, NameStep step, bool *truncated = nullptr);

// The parser of the engine table for that engine; no rows for an unknown index.
QList<ResultRow> parseResultPage(int engine, QStringView page, bool *truncated = nullptr);
