#pragma once

#include "library/favouriteedit.h"
#include "sources/resultrow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The favourites and playlist flows of the detail and search pages: each
// does its file work and tells the user the outcome in a message box over
// `parent`.
namespace libraryflows {

// Command1_0: keeps `record` in the favourites of `programFolder`.
void addToFavourites(QWidget *parent, const QString &programFolder, const QString &record);

// Command3: the favourites to show in the result list; nothing (after
// saying so) when there are none.
std::optional<QList<ResultRow>> favouritesToShow(QWidget *parent, const QString &programFolder);

// Command1_1: asks the user whether to go on with a playlist.
bool confirmPlaylist(QWidget *parent);
// Writes `entries` as the playlist `title` into the program folder's List
// folder and says how it went.
void writePlaylist(QWidget *parent, const QString &programFolder, const QString &title, const QStringList &entries);

// "导出 M3U": writes `entries` as the playlist `title`.m3u8 into the program
// folder's List folder and says how it went.
void exportM3u(QWidget *parent, const QString &programFolder, const QString &title, const QStringList &entries);

// "从收藏夹删除": asks whether to remove the kept hits `hits`, removes them
// and says so when that failed. True when the file changed.
bool removeFavourites(QWidget *parent, const QString &programFolder, const QList<favourites::KeptHit> &hits);

// "导出收藏夹" and "导入收藏夹": copy the kept hits to or from a file the user
// picks and say how it went. importFavourites is true when hits were added.
void exportFavourites(QWidget *parent, const QString &programFolder);
bool importFavourites(QWidget *parent, const QString &programFolder);

} // namespace libraryflows
