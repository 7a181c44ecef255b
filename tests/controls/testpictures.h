#pragma once

// Pictures made on the spot for the picture control's tests.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QSize>

#include <array>

namespace testpictures {

// A GIF89a of one frame per colour, each frame filled with its colour and
// shown for `delayCs` hundredths of a second, looping forever. `announced`
// puts another size into the header than the frames have.
inline QByteArray gif(const QList<QRgb> &frameColours, QSize size = {2, 2}, int delayCs = 5, QSize announced = {})
{
    Q_ASSERT(frameColours.size() >= 1 && frameColours.size() <= 4);
    if (!announced.isValid())
        announced = size;
    QByteArray out("GIF89a");
    auto le16 = [&out](int value) {
        out.append(char(value & 0xff));
        out.append(char((value >> 8) & 0xff));
    };
    le16(announced.width());
    le16(announced.height());
    out.append(char(0xF1)); // global colour table of 4 entries
    out.append('\0');       // background colour index
    out.append('\0');       // aspect ratio
    for (int i = 0; i < 4; ++i) {
        const QRgb c = frameColours.value(i, qRgb(0, 0, 0));
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(QByteArray::fromHex("21FF0B4E45545343415045322E300301000000")); // loop forever
    for (int frame = 0; frame < frameColours.size(); ++frame) {
        out.append(QByteArray::fromHex("21F904")); // graphic control
        out.append('\0');
        le16(delayCs);
        out.append('\0');
        out.append('\0');
        out.append(',');
        le16(0);
        le16(0);
        le16(size.width());
        le16(size.height());
        out.append('\0');
        out.append(char(2)); // LZW minimum code size
        // Codes of three bits: a clear code before every two pixels keeps the
        // code size from growing.
        QList<int> codes;
        for (int pixel = 0; pixel < size.width() * size.height(); ++pixel) {
            if (pixel % 2 == 0)
                codes.append(4);
            codes.append(frame);
        }
        codes.append(5);
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0)
            data.append(char(bits & 0xff));
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append('\0');
    }
    out.append(';');
    return out;
}

inline QByteArray png(QRgb colour, QSize size = {4, 4})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray be32(quint32 value)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
    return out;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

// A PNG whose header announces `size` and whose data is garbage.
inline QByteArray pngAnnouncing(QSize size)
{
    QByteArray header = be32(quint32(size.width())) + be32(quint32(size.height()));
    header.append(QByteArray::fromHex("0802000000")); // 8-bit RGB
    return QByteArray::fromHex("89504E470D0A1A0A") + pngChunk("IHDR", header) + pngChunk("IDAT", QByteArray(64, 'x'))
           + pngChunk("IEND", {});
}

// A whole, valid PNG of `size` in the one colour `colour`, made without
// holding the picture: a palette of that colour and one bit per pixel, so
// even 8000 x 8000 pixels take a few kilobytes of file.
inline QByteArray oneColourPng(QSize size, QRgb colour)
{
    QByteArray header = be32(quint32(size.width())) + be32(quint32(size.height()));
    header.append(QByteArray::fromHex("0103000000")); // 1-bit palette
    QByteArray palette;
    palette.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    const qsizetype rowBytes = 1 + (size.width() + 7) / 8; // filter byte, then the pixels
    const QByteArray pixels(rowBytes * size.height(), '\0');
    const QByteArray zlib = qCompress(pixels, 9).mid(4); // without Qt's length prefix
    return QByteArray::fromHex("89504E470D0A1A0A") + pngChunk("IHDR", header) + pngChunk("PLTE", palette)
           + pngChunk("IDAT", zlib) + pngChunk("IEND", {});
}

} // namespace testpictures
