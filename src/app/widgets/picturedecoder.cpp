#include "picturedecoder.h"

#include "controls/picturefile.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QImageReader>

namespace {

// The loosest allocation limit of Qt's image readers that we accept, in
// megabytes: 10,000 x 10,000 pixels of four bytes. Qt's own default is lower
// and stays.
constexpr int kAllocationLimitMb = 400;

// Keeps Qt's allocation guard switched on and no looser than ours.
void limitAllocation()
{
    static const bool limited = [] {
        const int current = QImageReader::allocationLimit();
        if (current <= 0 || current > kAllocationLimitMb)
            QImageReader::setAllocationLimit(kAllocationLimitMb);
        return true;
    }();
    Q_UNUSED(limited);
}

bool isPosterFormat(const QByteArray &format)
{
    return format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp"
           || format == "webp";
}

// Some decoders make the best of a file that ends early (JPEG fills the rest
// grey, BMP leaves rows blank, PNG ignores a missing end chunk). A poster that
// did not arrive whole is no picture, so each format's structure is walked to
// its end first. Every walk is linear and checks every bound.
class Bytes
{
public:
    explicit Bytes(QByteArrayView data) : m_data(data) {}
    qint64 size() const { return m_data.size(); }
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at + count <= size(); }
    uint u8(qint64 at) const { return uchar(m_data[at]); }
    uint be16(qint64 at) const { return u8(at) << 8 | u8(at + 1); }
    uint le16(qint64 at) const { return u8(at) | u8(at + 1) << 8; }
    quint32 be32(qint64 at) const { return quint32(be16(at)) << 16 | be16(at + 2); }
    quint32 le32(qint64 at) const { return le16(at) | quint32(le16(at + 2)) << 16; }
    QByteArrayView view(qint64 at, qint64 count) const { return m_data.sliced(at, count); }

private:
    QByteArrayView m_data;
};

// Chunks up to and including a whole IEND chunk.
bool pngIsWhole(const Bytes &b)
{
    qint64 at = 8; // signature
    while (b.has(at, 8)) {
        const qint64 length = b.be32(at);
        const bool end = b.view(at + 4, 4) == "IEND";
        at += 12 + length; // length, type, data, CRC
        if (!b.has(0, at))
            return false;
        if (end)
            return true;
    }
    return false;
}

// Segments, and the coded data after each start of scan, up to the end marker.
bool jpegIsWhole(const Bytes &b)
{
    if (!b.has(0, 2) || b.be16(0) != 0xFFD8)
        return false;
    qint64 at = 2;
    while (b.has(at, 2)) {
        if (b.u8(at) != 0xFF)
            return false;
        const uint marker = b.u8(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        if (!b.has(at, 2) || b.be16(at) < 2)
            return false;
        at += b.be16(at);
        if (marker != 0xDA)
            continue;
        // Coded data: FF is followed by 00 (a stuffed byte), a restart
        // marker or fill; anything else is the next marker.
        while (b.has(at, 2)) {
            if (b.u8(at) != 0xFF) {
                ++at;
                continue;
            }
            const uint next = b.u8(at + 1);
            if (next == 0xFF)
                ++at;
            else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                at += 2;
            else
                break;
        }
    }
    return false;
}

// Blocks up to the end of the first frame, the one that is shown. Later
// frames and the trailer may be missing, as they are in some GIFs that
// browsers show without complaint.
bool gifIsWhole(const Bytes &b)
{
    const auto skipSubBlocks = [&b](qint64 &at) {
        while (b.has(at, 1)) {
            const uint size = b.u8(at++);
            if (size == 0)
                return true;
            at += size;
        }
        return false;
    };
    if (!b.has(0, 13))
        return false;
    qint64 at = 13; // header and logical screen descriptor
    if (b.u8(10) & 0x80)
        at += 3 << ((b.u8(10) & 7) + 1); // global colour table
    while (b.has(at, 1)) {
        const uint block = b.u8(at++);
        if (block == 0x21) { // extension: label, then sub-blocks
            ++at;
            if (!skipSubBlocks(at))
                return false;
        } else if (block == 0x2C) { // image
            if (!b.has(at, 9))
                return false;
            const uint flags = b.u8(at + 8);
            at += 9;
            if (flags & 0x80)
                at += 3 << ((flags & 7) + 1); // local colour table
            ++at;                             // LZW code size
            return skipSubBlocks(at);
        } else {
            return false; // the trailer, or no GIF block at all: no frame
        }
    }
    return false;
}

// All the pixel rows an uncompressed bitmap needs; the declared file size for
// other bitmaps.
bool bmpIsWhole(const Bytes &b)
{
    if (!b.has(0, 26))
        return false;
    const qint64 fileSize = b.le32(2);
    const qint64 pixelsAt = b.le32(10);
    const quint32 headerSize = b.le32(14);
    qint64 width = 0, height = 0, bits = 0, compression = 0;
    if (headerSize == 12) {
        width = b.le16(18);
        height = b.le16(20);
        bits = b.le16(24);
    } else if (headerSize >= 40 && b.has(0, 34)) {
        width = qint64(qint32(b.le32(18)));
        height = qint64(qint32(b.le32(22)));
        bits = b.le16(28);
        compression = b.le32(30);
    } else {
        return false;
    }
    if (qAbs(width) > pictures::kMaxSide || qAbs(height) > pictures::kMaxSide || bits > 64)
        return false;                                             // refused anyway; keeps the sums below in range
    if (compression != 0 && compression != 3 && compression != 6) // RGB, bit fields
        return fileSize > 0 && b.has(0, fileSize);
    const qint64 stride = (qAbs(width) * bits + 31) / 32 * 4;
    return b.has(0, pixelsAt + stride * qAbs(height));
}

// The RIFF container's declared size.
bool webpIsWhole(const Bytes &b)
{
    return b.has(0, 12) && b.has(0, qint64(b.le32(4)) + 8);
}

bool isWhole(const QByteArray &format, const QByteArray &bytes)
{
    const Bytes b(bytes);
    if (format == "png")
        return pngIsWhole(b);
    if (format == "jpeg" || format == "jpg")
        return jpegIsWhole(b);
    if (format == "gif")
        return gifIsWhole(b);
    if (format == "bmp")
        return bmpIsWhole(b);
    if (format == "webp")
        return webpIsWhole(b);
    return false;
}

bool tooLarge(const QSize &size)
{
    return !pictures::isAllowedSize(size);
}

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {};
    const QByteArray format = reader.format();
    if (!isPosterFormat(format) || !isWhole(format, bytes))
        return {};
    // The size from the header, before a single pixel is unpacked.
    const QSize size = reader.size();
    if (!size.isValid() || tooLarge(size))
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull() || tooLarge(image.size()))
        return {};
    return image;
}

} // namespace

QImage decodePicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    limitAllocation();
    try {
        return decode(bytes);
    } catch (...) {
        return {}; // std::bad_alloc from a decoder, say
    }
}
