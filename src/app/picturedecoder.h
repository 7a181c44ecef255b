#pragma once

#include <QByteArray>
#include <QImage>

// The widest and highest picture that is decoded, in pixels.
inline constexpr int kMaxPictureSide = 10000;

// Turns the bytes of a poster into a picture: PNG, JPEG, GIF (its first
// frame), BMP or WebP. Gives a null image when the bytes are no picture of
// these formats, did not arrive whole, or describe a picture wider or higher
// than kMaxPictureSide (checked before any pixel is unpacked, so a small file
// that would unpack into a huge picture costs nothing). Never throws.
QImage decodePicture(const QByteArray &bytes);
