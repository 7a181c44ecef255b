#pragma once

#include "sources/resultrow.h"
#include "text/expected.h"

#include <QList>
#include <QString>

// Changing the favourites file beyond adding one hit: removing kept hits, and
// copying the kept hits to and from a file the user picks.
//
// Every change rewrites the file in one step (a failed write leaves it whole)
// and works on its lines as bytes: the lines that stay keep every byte,
// including lines in the older Chinese code page and their line ends. Lines
// are counted as the favourites list shows them: a line ends at CR LF or a
// lone CR. Every write holds the favourites lock.
namespace favourites {

// One kept hit as the favourites list shows it: the position of its line in
// the file, and the row shown for it.
struct KeptHit
{
    qsizetype line = -1;
    ResultRow row;
};

// Removes the lines of `hits` from the favourites file and gives how many
// were removed. When the file no longer holds a shown row at its position
// (changed since it was shown), nothing is written and the reason says so.
Expected<qsizetype> removeKept(const QString &programFolder, const QList<KeptHit> &hits);

// Writes a copy of the kept hits to `target`, one record line per line with
// CR LF, each line byte for byte as kept. Gives the number of lines written;
// with no kept hits nothing is written.
Expected<qsizetype> exportKept(const QString &programFolder, const QString &target);

struct ImportCount
{
    qsizetype added = 0;       // appended to the favourites
    qsizetype alreadyKept = 0; // skipped: the favourites (or an earlier line of the file) hold them
    qsizetype notRecords = 0;  // skipped: empty lines, lines with fewer than four columns
};

// Appends the record lines of `source` that the favourites do not hold yet,
// in the source's order, written as the program writes them (UTF-8, CR LF).
// Lines of `source` may be UTF-8 or GB18030.
Expected<ImportCount> importKept(const QString &programFolder, const QString &source);

} // namespace favourites
