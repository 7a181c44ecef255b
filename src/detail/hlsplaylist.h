#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// An HLS playlist (RFC 8216) as far as a line probe reads it: a master
// playlist's variants, or a media playlist's first segment. Addresses are as
// written (possibly relative to the playlist's own address).
struct HlsVariant
{
    QString uri;
    int width = 0; // from RESOLUTION=<width>x<height>; 0 when not given
    int height = 0;
    qint64 bandwidth = 0;

    friend bool operator==(const HlsVariant &, const HlsVariant &) = default;
};

struct HlsPlaylist
{
    bool valid = false;         // starts with #EXTM3U
    QList<HlsVariant> variants; // a master playlist's variants, in order
    QString firstSegment;       // a media playlist's first segment

    bool isMaster() const { return !variants.isEmpty(); }
};

namespace hls {

// Reads a playlist; an answer that does not start with #EXTM3U (after a
// byte-order mark or blanks) is not valid. Linear in the body's size.
HlsPlaylist parsePlaylist(const QByteArray &body);

// The variant with the largest picture, then the highest bandwidth, the
// first of equals; -1 for a playlist without variants.
qsizetype bestVariant(const HlsPlaylist &playlist);

} // namespace hls
