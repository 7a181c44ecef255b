/*
 * Table-driven test of hls::parsePlaylist and hls::bestVariant. Each row gives a raw playlist body
 * and states: whether it is expected to be valid, how many variant streams it holds, the height
 * and address of the variant bestVariant picks, and the first segment of a media playlist. read()
 * parses once, then takes the best variant only as an index into the parsed list. The row's height
 * and address are therefore checked only when at least one variant exists.
 */
#include "detail/hlsplaylist.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestHlsPlaylist : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
};

void TestHlsPlaylist::read_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("variants");
    QTest::addColumn<int>("bestHeight");
    QTest::addColumn<QString>("bestUri");
    QTest::addColumn<QString>("firstSegment");

    // The 1080 variant sits in the middle, uses CR LF line ends and has a quoted CODECS value
    // holding a comma. The row still expects it to win, so the pick does not follow list order.
    QTest::newRow("master") << QByteArray("#EXTM3U\n"
                                          "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\n"
                                          "360/index.m3u8\n"
                                          "#EXT-X-STREAM-INF:BANDWIDTH=5000000,CODECS=\"avc1.640028,mp4a.40.2\","
                                          "RESOLUTION=1920x1080\r\n"
                                          "1080/index.m3u8\r\n"
                                          "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1280x720\n"
                                          "720/index.m3u8\n")
                            << true << 3 << 1080 << u"1080/index.m3u8"_s << QString();
    // With no RESOLUTION both heights stay 0, and the row expects the larger BANDWIDTH (9 over 1)
    // to decide the pick.
    QTest::newRow("master without resolution")
        << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=9\nhigh.m3u8\n")
        << true << 2 << 0 << u"high.m3u8"_s << QString();
    // A UTF-8 byte-order mark before #EXTM3U must still give a valid playlist. A media playlist
    // has no variants and reports its first segment instead.
    QTest::newRow("media") << QByteArray("\xEF\xBB\xBF#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n"
                                         "seg0.ts\n#EXTINF:10,\nseg1.ts\n#EXT-X-ENDLIST\n")
                           << true << 0 << 0 << QString() << u"seg0.ts"_s;
    // #EXTM3U inside the text, not at its start, is not enough to make a playlist.
    QTest::newRow("web page") << QByteArray("<html><body>#EXTM3U</body></html>") << false << 0 << 0 << QString()
                              << QString();
    QTest::newRow("empty") << QByteArray() << false << 0 << 0 << QString() << QString();
    // Unparseable numbers leave the height at 0 without dropping the variant; the last line has no
    // line end.
    QTest::newRow("bad resolution") << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=axb,BANDWIDTH=x\nv.m3u8")
                                    << true << 1 << 0 << u"v.m3u8"_s << QString();
    // The row expects RESOLUTION inside the quote that never closes to go unread, so the height
    // stays 0 while the variant is kept.
    QTest::newRow("unclosed quote") << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:CODECS=\"avc1,RESOLUTION=1x1\nv.m3u8")
                                    << true << 1 << 0 << u"v.m3u8"_s << QString();
}

void TestHlsPlaylist::read()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(int, variants);
    QFETCH(int, bestHeight);
    QFETCH(QString, bestUri);
    QFETCH(QString, firstSegment);

    const HlsPlaylist playlist = hls::parsePlaylist(body);
    QCOMPARE(playlist.valid, valid);
    QCOMPARE(playlist.variants.size(), variants);
    QCOMPARE(playlist.firstSegment, firstSegment);
    const qsizetype best = hls::bestVariant(playlist);
    // Checks both directions: a non-negative index exactly when the row has variants.
    QCOMPARE(best >= 0, variants > 0);
    if (best >= 0) {
        QCOMPARE(playlist.variants.at(best).height, bestHeight);
        QCOMPARE(playlist.variants.at(best).uri, bestUri);
    }
}

QTEST_APPLESS_MAIN(TestHlsPlaylist)
#include "tst_hlsplaylist.moc"
