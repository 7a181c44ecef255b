#pragma once

#include "text/expected.h"

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Limits for pictures that arrive from the network or from a path the host
// hands in, so that a huge or hostile file cannot exhaust memory. The one
// set of limits for every picture the program shows: posters, the about
// pictures and the NetPicture control.
namespace pictures {

// The largest picture file read or downloaded.
inline constexpr qint64 kMaxFileBytes = 20LL * 1024 * 1024;
// The largest width and height of a picture.
inline constexpr int kMaxSide = 10000;
// The most pixels a picture may have (16 megapixels, 64 MB decoded): posters
// and the about pictures are far smaller. Checked from the header, before a
// picture is decoded.
inline constexpr qint64 kMaxPixels = 16LL * 1000 * 1000;

// True when the first three bytes spell "gif" in any letter case.
bool startsLikeGif(QByteArrayView head);

// True for a known size that lies within the limits (sides and pixels).
bool isAllowedSize(const QSize &size);

// Reads a picture of any supported kind from `device`, the kind taken from
// the content. Fails when it is no picture, damaged, or too large.
Expected<QImage> readPicture(QIODevice *device, const QByteArray &format = {});

// Reads the picture file at `path`; fails also when the file cannot be read
// or is larger than kMaxFileBytes.
Expected<QImage> loadPictureFile(const QString &path);

} // namespace pictures
