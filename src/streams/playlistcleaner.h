#pragma once

#include "adfinder.h"
#include "hlsplaylist.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// Writes a playlist fetched from `base` again so that a player can read it
// from anywhere, with the inserted ads taken out.
//
// - Every address becomes absolute to the origin, so that segments, keys and
//   initialisation sections go from the origin straight to the player.
// - In a master playlist, the variant streams and renditions go through
//   `playlistAddress` (the address that serves their cleaned form).
// - In a media playlist, the runs that findAds() judges to be ads go, with the
//   discontinuities that framed them. Where such a run stood between two kept
//   segments exactly one #EXT-X-DISCONTINUITY stays; at the start and the end
//   none does. The state a removed run changed is written again before the
//   next kept segment: the key and the initialisation section in force, and
//   the byte offset of a #EXT-X-BYTERANGE that counted on the segment before.
//   Since every kept segment after a removed run moves up in the media
//   sequence, a key that takes its IV from the sequence number gets that IV
//   written out, segment by segment.
// - Text that is not a playlist is given back unchanged.
namespace hls {

// Turns a variant stream's absolute address into the one the player asks.
using PlaylistAddress = std::function<QString(const QString &absoluteUrl)>;

struct Cleaned
{
    PlaylistKind kind = PlaylistKind::NotPlaylist;
    QByteArray text;
    qsizetype removedSegments = 0;
    double removedSeconds = 0;
    QString note; // why no ad was taken out, when the rules held back
};

Cleaned cleanPlaylist(const QByteArray &bytes, const QUrl &base, const PlaylistAddress &playlistAddress = {});

// The two halves of cleanPlaylist(), for callers that already read the text.
QString writeMaster(const QString &text, const QUrl &base, const PlaylistAddress &playlistAddress);
QString writeMedia(const MediaPlaylist &playlist, const QList<bool> &removedBlocks, const QUrl &base);

} // namespace hls
