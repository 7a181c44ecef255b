#pragma once

#include "search/resultrow.h"

#include <QList>
#include <QString>

#include <optional>

// The favourites file "histoy.dat" in the program folder: one record line per
// line (the four columns of a result row joined by "--"), CR LF after each, in
// the order the hits were kept. The file is only ever appended to.
namespace favourites {

// The favourites file of the program in `programFolder`.
QString filePath(const QString &programFolder);

// The record as it is written to and compared with the file: every CR and
// every LF becomes a space, so one record always stays one line.
QString storedForm(const QString &record);

enum class AddOutcome {
    Nothing, // no record, or the file holds it already: nothing written
    Added,   // the record is now the last line of the file
    Failed,  // nothing written; `error` says what failed
};

struct AddResult
{
    AddOutcome outcome;
    QString error;
};

// Keeps `currentRecord` (the record line of the hit opened last). The file is
// read once to look for the record; a failed write leaves the file as it was.
AddResult addRecord(const QString &programFolder, const QString &currentRecord);

// The kept hits, one row per line in file order; nothing when no file exists
// or it holds no text (the caller then tells the user the favourites are empty).
std::optional<QList<ResultRow>> readFavourites(const QString &programFolder);

// A favourites line as a result row: the pieces between "--" are name,
// category, update time and link. Pieces after the fourth are not read;
// missing pieces leave their columns empty.
ResultRow rowFromRecordLine(const QString &line);

} // namespace favourites
