/*
 * Tests decodePicture, which turns raw bytes into a QImage, or a null image when it refuses them.
 * Poster formats decode to the right size and colour. A GIF gives its first frame even when what
 * follows that frame is missing. Sides up to pictures::kMaxSide are accepted, while truncated,
 * foreign or oversized input and headers claiming huge sizes give null. The last test fetches
 * posters through PosterFetch from a local TestServer, then checks the decoded result and how many
 * requests reached the server. Helpers encode images with Qt, build GIFs by hand and patch PNG
 * headers in place.
 */
#include "../../controls/testpictures.h"
#include "app/widgets/picturedecoder.h"
#include "controls/picturefile.h"
#include "detail/posterfetch.h"
#include "net/netpolicy.h"
#include "testproxy.h"
#include "testserver.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// These are palette entries 1 and 2 in makeGif, so frame colour index 1 means kRed and 2 means
// kBlue.
const QRgb kRed = qRgb(220, 20, 30);
const QRgb kBlue = qRgb(10, 40, 200);

// Returns an empty array when Qt has no writer for the format. The data functions rely on this to
// skip formats that are not there.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

QImage solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Little-endian, as GIF fields are. It overwrites bytes in place, so the array must already reach
// at + 1.
void putLe16(QByteArray &bytes, qsizetype at, int value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

// Big-endian, as PNG fields are. It overwrites four existing bytes starting at at.
void putBe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

// Qt writes no GIF, so the test builds its own: a four-colour palette and
// frames of uniform colour indexes. The coded data restarts the code table
// after every second pixel, which keeps every code three bits wide.
QByteArray makeGif(int width, int height, const QList<int> &frameColours)
{
    QByteArray gif("GIF89a");
    // These four bytes hold the screen width and height at offsets 6 to 9, which putLe16 fills in
    // next.
    gif.append(char(0)).append(char(0)).append(char(0)).append(char(0));
    putLe16(gif, 6, width);
    putLe16(gif, 8, height);
    gif.append(char(0x91)).append(char(0)).append(char(0)); // palette of 4, background 0
    for (QRgb c : {qRgb(0, 0, 0), kRed, kBlue, qRgb(255, 255, 255)})
        gif.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    for (int colour : frameColours) {
        gif.append("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8); // 0.1 s per frame
        // Image descriptor: separator, left and top at 0, width at offset 5, height at offset 7,
        // and flags 0, so there is no local palette.
        QByteArray descriptor("\x2C\0\0\0\0\0\0\0\0\0", 10);
        putLe16(descriptor, 5, width);
        putLe16(descriptor, 7, height);
        gif.append(descriptor);
        gif.append(char(2)); // LZW code size

        // Each code uses 3 bits: 4 clears, 5 ends, and 0 to 3 are pixels. A 2x2 frame of index 1
        // sends 4,1,1,4,1,1,5, which is 21 bits: two whole bytes, then 5 leftover bits.
        QByteArray coded;
        quint32 bits = 0;
        int count = 0;
        // Places the code above the bits already pending, least significant bit first, and sends
        // out each byte as soon as eight bits are ready.
        const auto put = [&](int code) {
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                coded.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int i = 0; i < width * height; ++i) {
            if (i % 2 == 0)
                put(4); // clear
            put(colour);
        }
        put(5); // end of information
        // The last partial byte goes out with its upper bits zero.
        if (count > 0)
            coded.append(char(bits & 0xFF));
        // Frame data goes in sub-blocks of at most 255 bytes, each led by its length. The zero
        // byte after them ends the frame.
        for (qsizetype at = 0; at < coded.size(); at += 255) {
            const QByteArray block = coded.mid(at, 255);
            gif.append(char(block.size())).append(block);
        }
        gif.append(char(0));
    }
    // The GIF trailer.
    gif.append(char(0x3B));
    return gif;
}

// A GIF whose screen and frame claim 60,000 x 60,000 pixels, in a few bytes.
QByteArray gifBomb()
{
    // A 2x2 frame keeps the coded data tiny. Only the header fields grow, to 3.6 billion pixels.
    QByteArray gif = makeGif(2, 2, {1});
    putLe16(gif, 6, 60000);
    putLe16(gif, 8, 60000);
    // In makeGif(2, 2, {1}), no header, palette or extension byte equals 0x2C, so the first match
    // is the image descriptor.
    const qsizetype frame = gif.indexOf('\x2C');
    putLe16(gif, frame + 5, 60000);
    putLe16(gif, frame + 7, 60000);
    return gif;
}

// Bitwise CRC-32 with the reflected polynomial PNG uses. (0u - (crc & 1u)) is all ones only when
// the low bit is set, which applies the polynomial only then.
quint32 crc32(QByteArrayView data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data) {
        crc ^= uchar(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG of one pixel whose header claims 50,000 x 50,000.
QByteArray pngBomb()
{
    // Qt's PNG starts with an 8-byte signature, then IHDR: length at 8, type at 12, width at 16,
    // height at 20 and CRC at 29. The CRC covers the type and 13 data bytes, 17 bytes from offset
    // 12, so the patched header still checks out.
    QByteArray png = encode(solid(1, 1, kRed), "PNG");
    putBe32(png, 16, 50000);
    putBe32(png, 20, 50000);
    putBe32(png, 29, crc32(QByteArrayView(png).sliced(12, 17)));
    return png;
}

} // namespace

class TestPictureDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void decodes_data();
    void decodes();
    void gifGivesItsFirstFrame();
    void largestAllowedSide();
    void pixelBudget();
    void noPicture_data();
    void noPicture();
    void servedPosters_data();
    void servedPosters();

private:
    // One server serves every servedPosters row. Each row resets its requests and response.
    TestServer m_server;
};

void TestPictureDecoder::initTestCase()
{
    QVERIFY(m_server.listen());
    testproxy::through(m_server);
}

void TestPictureDecoder::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("tolerance"); // per channel, for lossy formats

    const QImage poster = solid(64, 48, kRed);
    QTest::newRow("PNG") << encode(poster, "PNG") << 0;
    // JPEG is lossy, so each channel may be off by up to 12.
    QTest::newRow("JPEG") << encode(poster, "JPEG") << 12;
    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    // Written through QImageWriter because encode cannot ask for progressive scans.
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    writer.write(poster);
    QTest::newRow("progressive JPEG") << progressive << 12;
    QTest::newRow("BMP") << encode(poster, "BMP") << 0;
    QTest::newRow("GIF") << makeGif(64, 48, {1}) << 0;
    // WebP is tested only when an image plugin can write it.
    if (QImageWriter::supportedImageFormats().contains("webp"))
        QTest::newRow("WebP") << encode(poster, "WEBP") << 12;
}

void TestPictureDecoder::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, tolerance);
    QVERIFY(!bytes.isEmpty());
    const QImage image = decodePicture(bytes);
    QCOMPARE(image.size(), QSize(64, 48));
    // The centre pixel shows the colour survived decoding, within the row's tolerance.
    const QRgb pixel = image.pixel(32, 24);
    QVERIFY2(qAbs(qRed(pixel) - qRed(kRed)) <= tolerance && qAbs(qGreen(pixel) - qGreen(kRed)) <= tolerance
                 && qAbs(qBlue(pixel) - qBlue(kRed)) <= tolerance,
             qPrintable(QString::number(pixel, 16)));
}

void TestPictureDecoder::gifGivesItsFirstFrame()
{
    // The first frame is blue and the later ones red, so blue pixels show the first frame was
    // used.
    const QByteArray gif = makeGif(5, 3, {2, 1, 1});
    // A GIF is shown by its first frame, so what follows that frame may be
    // missing: the trailer, or the rest of an animation.
    const qsizetype secondFrame = gif.indexOf("\x21\xF9", gif.indexOf("\x21\xF9") + 1);
    QVERIFY(secondFrame > 0);
    // Three inputs: whole, without the trailer byte, and cut 12 bytes into the second frame. That
    // is the 8-byte extension plus 4 bytes of its descriptor.
    for (const QByteArray &bytes : {gif, gif.chopped(1), gif.left(secondFrame + 12)}) {
        const QImage image = decodePicture(bytes);
        QCOMPARE(image.size(), QSize(5, 3));
        QCOMPARE(image.pixel(0, 0), kBlue);
        QCOMPARE(image.pixel(4, 2), kBlue);
    }
}

void TestPictureDecoder::largestAllowedSide()
{
    // Exactly kMaxSide on one side is accepted, in both PNG and BMP.
    QCOMPARE(decodePicture(encode(solid(pictures::kMaxSide, 1, kRed), "PNG")).size(), QSize(pictures::kMaxSide, 1));
    QCOMPARE(decodePicture(encode(solid(1, pictures::kMaxSide, kRed), "BMP")).size(), QSize(1, pictures::kMaxSide));
}

// A small file that would unpack into a huge picture is refused from its
// header: 8000 x 8000 pixels of one colour, a few kilobytes of PNG.
void TestPictureDecoder::pixelBudget()
{
    const QByteArray small = testpictures::oneColourPng({300, 200}, qRgb(255, 0, 0));
    QCOMPARE(decodePicture(small).size(), QSize(300, 200));
    QCOMPARE(decodePicture(small).pixel(150, 100), qRgb(255, 0, 0));

    const QByteArray huge = testpictures::oneColourPng({8000, 8000}, qRgb(255, 0, 0));
    // The file stays under 1 MiB, so the refusal below comes from the pixel count and not from the
    // file size.
    QVERIFY(huge.size() < 1024 * 1024);
    QVERIFY(decodePicture(huge).isNull());
}

void TestPictureDecoder::noPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QImage poster = solid(64, 48, kRed);
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("a web page") << QByteArray("<html><body>404</body></html>");
    QTest::newRow("noise") << QByteArray(5000, '\x5A');
    for (const char *format : {"PNG", "JPEG", "BMP", "WEBP"}) {
        const QByteArray whole = encode(poster, format);
        if (whole.isEmpty())
            continue;
        // Each writable format is cut three ways: half the file, all but one byte, and its first
        // 30 bytes.
        QTest::addRow("%s cut in half", format) << whole.left(whole.size() / 2);
        QTest::addRow("%s without its last byte", format) << whole.chopped(1);
        QTest::addRow("%s header only", format) << whole.left(30);
    }
    // The first frame is what counts in a GIF.
    const QByteArray gif = makeGif(64, 48, {1});
    QTest::newRow("GIF cut in half") << gif.left(gif.size() / 2);
    // Dropping two bytes removes the trailer and the zero block that ends the frame, unlike
    // chopped(1) in gifGivesItsFirstFrame, which still decodes.
    QTest::newRow("GIF without the end of its frame") << gif.chopped(2);
    QTest::newRow("GIF header only") << gif.left(30);
    // One pixel over kMaxSide is refused.
    QTest::newRow("too wide") << encode(solid(pictures::kMaxSide + 1, 1, kRed), "PNG");
    QTest::newRow("too high") << encode(solid(1, pictures::kMaxSide + 1, kRed), "BMP");
    QTest::newRow("PNG bomb") << pngBomb();
    QTest::newRow("GIF bomb") << gifBomb();
    // Formats Qt reads but posters never use.
    QTest::newRow("portable pixmap") << QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\x7F');
    const QByteArray tiff = encode(poster, "TIFF");
    if (!tiff.isEmpty())
        QTest::newRow("TIFF") << tiff;
}

void TestPictureDecoder::noPicture()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(decodePicture(bytes).isNull());
}

void TestPictureDecoder::servedPosters_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<TestResponse>("response");
    // The requests column counts what reached the server.
    QTest::addColumn<QSize>("size"); // invalid: no picture
    QTest::addColumn<int>("requests");

    QTest::newRow("PNG") << u"http://img.zy0.example/poster.png"_s
                         << TestResponse::html(encode(solid(120, 160, kRed), "PNG")) << QSize(120, 160) << 1;
    QTest::newRow("GIF") << u"http://img.zy3.example/poster.gif"_s << TestResponse::html(makeGif(30, 40, {1, 2}))
                         << QSize(30, 40) << 1;
    QByteArray padded = encode(solid(8, 8, kRed), "BMP");
    // Padding by exactly maxBytes puts the body over the picture transfer limit, so one request is
    // made but no picture comes back.
    padded.append(QByteArray(net::limits(net::Transfer::Picture).maxBytes, '\0'));
    QTest::newRow("oversized body") << u"http://img.zy1.example/poster.bmp"_s << TestResponse::html(padded) << QSize()
                                    << 1;
    TestResponse cut = TestResponse::html(encode(solid(120, 160, kRed), "BMP"));
    cut.closeAfter = 1000;
    QTest::newRow("cut short") << u"http://img.zy1.example/cut.bmp"_s << cut << QSize() << 1;
    // Relative and file addresses never reach the server, so requests are 0, yet fetched must
    // still fire once.
    QTest::newRow("relative") << u"/poster.png"_s << TestResponse::html(encode(solid(4, 4, kRed), "PNG")) << QSize()
                              << 0;
    QTest::newRow("file") << u"file:///usr/share/pixmaps/debian-logo.png"_s << TestResponse() << QSize() << 0;
}

void TestPictureDecoder::servedPosters()
{
    QFETCH(QString, address);
    QFETCH(TestResponse, response);
    QFETCH(QSize, size);
    QFETCH(int, requests);

    // Request counts start fresh for each row, since the server is shared.
    m_server.clearRequests();
    // The response is registered under the address's path, e.g. "/poster.png", whatever the host.
    m_server.setResponse(QUrl(address).path().toLatin1(), response);
    PosterFetch fetch;
    QImage picture;
    int answers = 0;
    // Counts fetched emissions and decodes whatever bytes came with them, empty ones included.
    connect(&fetch, &PosterFetch::fetched, this, [&](const QString &, const QByteArray &bytes) {
        ++answers;
        picture = decodePicture(bytes);
    });
    fetch.fetch(address);
    // Exactly one answer is expected within 20 s, even when the fetch fails.
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 20000);
    QCOMPARE(picture.isNull(), !size.isValid());
    if (size.isValid())
        QCOMPARE(picture.size(), size);
    QCOMPARE(m_server.requests().size(), requests);
}

QTEST_MAIN(TestPictureDecoder)
#include "tst_picturedecoder.moc"
