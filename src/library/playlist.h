#pragma once

#include "text/expected.h"

#include <QString>
#include <QStringList>

// Playlists for the PotPlayer media player: the entries of play source 2
// written as "List/<title>.dpl" in the program folder.

// The three playlist lines of play entry `entry` (label + "$" + address) with
// the number `number`, each ending in CR LF. An entry without "$" has an
// empty address and the whole line as its label. Every CR and LF in the label
// or the address is written as a space, so each value stays on its line.
QString MakeDplEntry(int number, const QString &entry);

// The whole playlist text: the two header lines, then the entries numbered
// from 1. The writer adds the closing CR LF.
QString playlistText(const QStringList &entries);

// A file name made of a playlist's title, without its extension: control
// characters become spaces, CleanFileName removes what a name may not hold,
// and a name longer than kMaxListFileNameBytes in UTF-8 is cut at the last
// character that fits. A title that leaves nothing but blanks is "未命名".
QString listFileName(const QString &title);
inline constexpr qsizetype kMaxListFileNameBytes = 200;

// programFolder + "/List/" + listFileName(title) + ".dpl"; always a file
// inside "List", whatever the title holds.
QString playlistPath(const QString &programFolder, const QString &title);
// The same for any kind of playlist: "List/" + listFileName(title) + `extension`.
QString listFilePath(const QString &programFolder, const QString &title, QStringView extension);
// The file name of such a path as a message shows it: cut to 37 characters,
// keeping the extension.
QString shownListFileName(const QString &path);

// Writes the playlist of `entries` for `title`, replacing a playlist of the
// same name in one step (a failed write leaves the old one whole). Gives the
// path written, or a short reason naming what failed.
Expected<QString> exportPlaylist(const QString &programFolder, const QString &title, const QStringList &entries);
