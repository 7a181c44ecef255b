#pragma once

#include <QByteArray>
#include <QImage>

// Turns the bytes of a poster into a picture: PNG, JPEG, GIF (its first
// frame), BMP or WebP. Gives a null image when the bytes are no picture of
// these formats, did not arrive whole, or describe a picture beyond the
// limits of pictures::isAllowedSize (checked from the header before any pixel
// is unpacked, so a small file that would unpack into a huge picture costs
// nothing). Never throws; safe to call from any thread.
QImage decodePicture(const QByteArray &bytes);
