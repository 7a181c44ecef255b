#pragma once

#include "sources/detailpage.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The detail parsers of the four engines: pure functions from the text of a
// hit's page to its detail page. Every field is cut with GetBetween on exact,
// case-sensitive markers; a missing start marker leaves its field empty, a
// missing end marker lets it run on (the GetBetween rule). Any text gives a
// result, in time linear in its length.

// Entry cutting, shared by all four engines: splits `block` at every
// `separator`, skips the piece before the first one, and appends
// GetBetween(piece, entryStart, entryEnd) to `source` for every further
// piece, also when that is empty. A block with n separators thus gives n
// entries; an empty block, or one without the separator, gives none. An empty
// separator never matches. The cutting stops once `source` holds
// kMaxEntriesPerSource entries; true when entries were left out then.
bool cutEntries(QStringView block, QStringView separator, QStringView entryStart, QStringView entryEnd,
                QStringList &source);

// The entry marker of engines 1 to 3, checked="" />: text 101 of the
// program's string table (the resource ":/STRINGTABLE/101"), read once.
QString entryMarker();

DetailPage parseDetailPage0(QStringView page);
DetailPage parseDetailPage1(QStringView page);
DetailPage parseDetailPage2(QStringView page);
DetailPage parseDetailPage3(QStringView page);

// The parser of `engine` (0 to 3); any other index is read as engine 0, the
// engine of links that name none of the four sites.
DetailPage parseDetailPage(int engine, QStringView page);
