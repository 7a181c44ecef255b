#pragma once

#include "text/expected.h"

#include <QString>
#include <QStringList>

// Playlists that any media player reads: extended M3U in UTF-8 (no
// byte-order mark), LF line ends:
//
//   #EXTM3U
//   #EXTINF:-1,<label>
//   <address>
//
// written as "List/<title>.m3u8" in the program folder, or handed to a player.
namespace m3u {

// The text of the playlist of play entries `entries` (label + "$" + address,
// the address cut as for copying). Entries without an address, or whose
// address holds a line break, are left out; CR and LF in a label become
// spaces. Every line, the last included, ends in LF.
QString playlistText(const QStringList &entries);

// programFolder + "/List/" + listFileName(title) (as for the .dpl playlists) + ".m3u8".
QString playlistPath(const QString &programFolder, const QString &title);

// Writes the playlist of `entries` to `path` in one step: a failed write
// leaves an older file of that name whole and nothing half-written behind.
Expected<void> writePlaylist(const QString &path, const QStringList &entries);

// Writes the playlist of `entries` for `title`. Gives the path written, or a
// short reason naming what failed.
Expected<QString> exportPlaylist(const QString &programFolder, const QString &title, const QStringList &entries);

} // namespace m3u
