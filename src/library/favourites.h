#pragma once

#include "sources/resultrow.h"

#include <QList>
#include <QLockFile>
#include <QString>

#include <chrono>
#include <optional>

// The favourites file "histoy.dat" in the program folder: one record line per
// line (the four columns of a result row joined by "--"), CR LF after each, in
// the order the hits were kept. The file is only ever appended to.
namespace favourites {

// The favourites file of the program in `programFolder`.
QString filePath(const QString &programFolder);

// The lock file that every writer of the favourites file `favouritesFile`
// holds while it writes: the file's path with ".lock" added.
QString lockPath(const QString &favouritesFile);

// Holds the lock of a favourites file for as long as it lives, so that two
// running copies of the program never write the file at the same time. A lock
// that another writer keeps is waited for up to `wait`; a lock that cannot be
// had leaves isLocked() false and error() saying why.
class FavouritesLock
{
public:
    static constexpr std::chrono::milliseconds kWait{2000};

    explicit FavouritesLock(const QString &favouritesFile, std::chrono::milliseconds wait = kWait);

    bool isLocked() const { return m_lock.isLocked(); }
    QString error() const { return m_error; }

private:
    QLockFile m_lock;
    QString m_error;
};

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

// Keeps `currentRecord` (the record line of the hit opened last). Under the
// file's lock, the file is read once to look for the record and the record is
// appended; a failed write leaves the file as it was, other writers' lines
// included.
AddResult addRecord(const QString &programFolder, const QString &currentRecord);

// The kept hits, one row per line in file order; nothing when no file exists
// or it holds no text (the caller then tells the user the favourites are empty).
std::optional<QList<ResultRow>> readFavourites(const QString &programFolder);

// A favourites line as a result row: the pieces between "--" are name,
// category, update time and link; missing pieces leave their columns empty.
// A line of more than four pieces was written for a name that holds "--":
// the last three pieces are category, update time and link, and all before
// them, joined by "--" again, are the name.
ResultRow rowFromRecordLine(const QString &line);

} // namespace favourites
