// morlavi-rawpicture <picture> <output>: a build step that stores a picture
// already decoded, so that the program can show it without an image reader.
// Qt's image reader asks every installed image plug-in about each picture it
// reads, which loads all of them; for the window icon that cost the start of
// the program several milliseconds.
//
// Output: width and height as 32-bit little-endian numbers, then the pixels
// row after row, each as four bytes blue, green, red, alpha (not
// premultiplied).
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: morlavi-rawpicture <picture> <output>\n");
        return 2;
    }
    const QImage picture = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "morlavi-rawpicture: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint32>(quint32(picture.width()), bytes.data());
    qToLittleEndian<quint32>(quint32(picture.height()), bytes.data() + 4);
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            char pixel[4];
            qToLittleEndian<quint32>(line[x], pixel);
            bytes.append(pixel, 4);
        }
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "morlavi-rawpicture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
