/*
 * Exercises the hls playlist functions on text given inline: kindOf, the length parsing in
 * readMediaPlaylist, readAttributes and attributeValue, absoluteUri, and cleanPlaylist, which
 * resolves every address against the playlist's own address and removes ad runs set apart by
 * discontinuities. The helpers film and filmOut build the same segments as an origin writes them
 * and as cleaning is expected to write them, resolved against kOrigin. Data-driven slots pair a
 * _data function with the test of the same name, Qt Test running each row separately. The last
 * test feeds the cleaner the sample site's answers.
 */
#include "streams/playlistcleaner.h"

#include "samplesite.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Registers the enum so it can fill a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(hls::PlaylistKind)

namespace {

const QUrl kOrigin(u"https://cdn.example/v/1/index.m3u8"_s);

// A film of `count` segments of 10 s, named f<first>.ts on.
QString film(int first, int count)
{
    QString text;
    for (int k = first; k < first + count; ++k)
        text += u"#EXTINF:10,\nf"_s + QString::number(k) + u".ts\n"_s;
    return text;
}

// The same segments film(first, count) gives, but with each name resolved against kOrigin, as
// cleanPlaylist writes them.
QString filmOut(int first, int count)
{
    QString text;
    for (int k = first; k < first + count; ++k)
        text += u"#EXTINF:10,\nhttps://cdn.example/v/1/f"_s + QString::number(k) + u".ts\n"_s;
    return text;
}

const QString kHead = u"#EXTM3U\n#EXT-X-TARGETDURATION:10\n"_s;
// Two 3 s ad segments on another host, 6 s in all; cleaning() expects removed seconds of the
// removed count times 3 because every ad segment in these rows lasts 3 s.
const QString kAd = u"#EXTINF:3,\nhttps://ads.example/a0.ts\n#EXTINF:3,\nhttps://ads.example/a1.ts\n"_s;

} // namespace

class TestPlaylistCleaner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kinds_data();
    void kinds();
    void attributes();
    void absoluteAddresses_data();
    void absoluteAddresses();
    void lengths_data();
    void lengths();
    void cleaning_data();
    void cleaning();
    void notPlaylistUnchanged();
    void masterThroughServer();
    void quarterAtMost();
    void demoEpisodeWithAd();
};

void TestPlaylistCleaner::kinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<hls::PlaylistKind>("kind");
    QTest::newRow("empty") << QString() << hls::PlaylistKind::NotPlaylist;
    // The marker counts only at the start of the text, so a page that merely contains it is not a
    // playlist; a leading byte order mark is allowed, as the last row shows.
    QTest::newRow("html") << u"<html>#EXTM3U</html>"_s << hls::PlaylistKind::NotPlaylist;
    QTest::newRow("media") << kHead + film(0, 2) << hls::PlaylistKind::Media;
    // EXT-X-MEDIA-SEQUENCE shares its prefix with the master-playlist tag EXT-X-MEDIA, so this row
    // checks that the kind is not judged by the prefix alone.
    QTest::newRow("media sequence is no rendition")
        << u"#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:3\n"_s + film(0, 1) << hls::PlaylistKind::Media;
    QTest::newRow("master") << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n"_s << hls::PlaylistKind::Master;
    QTest::newRow("byte order mark") << u"\uFEFF#EXTM3U\n"_s + film(0, 1) << hls::PlaylistKind::Media;
}

void TestPlaylistCleaner::kinds()
{
    QFETCH(QString, text);
    QFETCH(hls::PlaylistKind, kind);
    QCOMPARE(hls::kindOf(text), kind);
}

void TestPlaylistCleaner::lengths_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<double>("seconds");
    // Plain decimals are read as the general number reader reads them, to
    // the last bit; everything else goes to it.
    for (const QString &plain : {u"4"_s, u"10.000000"_s, u"3.336"_s, u"0.1"_s, u"2.002002"_s, u"4."_s, u".5"_s,
                                 u"12345.6789012345"_s, u"1234.567890123456"_s, u"1e1"_s})
        QTest::newRow(qPrintable(plain)) << plain << plain.toDouble();
    // Blanks around the number are dropped; a negative, non-numeric, doubly pointed or empty
    // length reads as 0, and any length over a day is held at 86400, so 100000 gives 86400.
    QTest::newRow("blanks") << u" 6.5 "_s << 6.5;
    QTest::newRow("negative") << u"-2"_s << 0.0;
    QTest::newRow("no number") << u"abc"_s << 0.0;
    QTest::newRow("two points") << u"1.2.3"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("over a day") << u"100000"_s << 86400.0;
}

void TestPlaylistCleaner::lengths()
{
    QFETCH(QString, written);
    QFETCH(double, seconds);
    // Each row is wrapped as a one-segment playlist and its duration compared exactly, not
    // fuzzily; on failure it is printed with 17 significant digits so a last-bit difference shows.
    const hls::MediaPlaylist read = hls::readMediaPlaylist(u"#EXTM3U\n#EXTINF:"_s + written + u",\nseg1.ts\n"_s,
                                                           QUrl(u"http://cdn.example/v/index.m3u8"_s));
    QCOMPARE(read.segments.size(), 1);
    QVERIFY2(read.segments.first().duration == seconds,
             qPrintable(QString::number(read.segments.first().duration, 'g', 17)));
}

void TestPlaylistCleaner::attributes()
{
    // The quoted URI holds a comma, so splitting on commas alone would cut it; a space also
    // follows one comma, before IV.
    const QString list = u"METHOD=AES-128,URI=\"k,1.key\", IV=0x01,KEYFORMAT=\"identity\""_s;
    const QList<hls::Attribute> read = hls::readAttributes(list);
    QCOMPARE(read.size(), 4);
    QCOMPARE(read.at(1).name, u"URI");
    QCOMPARE(read.at(1).value, u"k,1.key");
    // valueFrom and valueSize mark the value in the original text with its quotes, while value
    // holds it unquoted.
    QCOMPARE(list.sliced(read.at(1).valueFrom, read.at(1).valueSize), u"\"k,1.key\"");
    QCOMPARE(read.at(2).name, u"IV");
    QCOMPARE(hls::attributeValue(list, u"KEYFORMAT"), u"identity");
    QVERIFY(hls::attributeValue(list, u"BYTERANGE").isNull());
    // An unclosed quote still gives the rest of the text as the value.
    QCOMPARE(hls::readAttributes(u"URI=\"open"_s).value(0).value, u"open");
}

void TestPlaylistCleaner::absoluteAddresses_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("expected");
    // Relative names resolve against kOrigin's folder, root paths against its host, ".." climbs
    // folders, and a scheme-relative address takes https from kOrigin.
    QTest::newRow("name") << u"a.ts"_s << u"https://cdn.example/v/1/a.ts"_s;
    QTest::newRow("root") << u"/x/a.ts?t=1"_s << u"https://cdn.example/x/a.ts?t=1"_s;
    QTest::newRow("up") << u"../../w/a.ts"_s << u"https://cdn.example/w/a.ts"_s;
    QTest::newRow("scheme relative") << u"//other.example/a.ts"_s << u"https://other.example/a.ts"_s;
    // Absolute addresses keep their percent escapes as written, and a non-web scheme such as a key
    // address is left unchanged.
    QTest::newRow("absolute kept as written")
        << u"http://o.example/a%2Fb.ts?s=x%3D"_s << u"http://o.example/a%2Fb.ts?s=x%3D"_s;
    QTest::newRow("key scheme") << u"skd://key-1"_s << u"skd://key-1"_s;
    // Characters not allowed in an address are percent-encoded, a space as %20 and a double quote
    // as %22.
    QTest::newRow("space") << u"a b.ts"_s << u"https://cdn.example/v/1/a%20b.ts"_s;
    QTest::newRow("quote") << u"a\"b.ts"_s << u"https://cdn.example/v/1/a%22b.ts"_s;
}

void TestPlaylistCleaner::absoluteAddresses()
{
    QFETCH(QString, uri);
    QFETCH(QString, expected);
    QCOMPARE(hls::absoluteUri(uri, kOrigin), expected);
}

void TestPlaylistCleaner::cleaning_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("removed");

    const QString disc = u"#EXT-X-DISCONTINUITY\n"_s;
    const QString end = u"#EXT-X-ENDLIST\n"_s;
    // Without a discontinuity no run can be judged an ad, so only addresses are resolved.
    QTest::newRow("no discontinuity: only addresses change")
        << kHead + film(0, 3) + end << kHead + filmOut(0, 3) + end << 0;
    // Removing the run between two discontinuities keeps one of them to mark the join between f2
    // and f3.
    QTest::newRow("ad in the middle: one discontinuity stays")
        << kHead + film(0, 3) + disc + kAd + disc + film(3, 3) + end
        << kHead + filmOut(0, 3) + disc + filmOut(3, 3) + end << 2;
    // At the start or end of the playlist the ad's single discontinuity goes with it.
    QTest::newRow("ad at the start: no discontinuity")
        << kHead + kAd + disc + film(0, 6) + end << kHead + filmOut(0, 6) + end << 2;
    QTest::newRow("ad at the end: no discontinuity")
        << kHead + film(0, 6) + disc + kAd + end << kHead + filmOut(0, 6) + end << 2;
    // Without EXT-X-ENDLIST the playlist may still grow, so nothing is removed, though addresses
    // are still resolved.
    QTest::newRow("still growing: not judged") << kHead + film(0, 3) + disc + kAd + disc + film(3, 3)
                                               << kHead + filmOut(0, 3) + disc + kAd + disc + filmOut(3, 3) << 0;
    // The key line stood before the removed ad segments; it is written again, its URI resolved,
    // ahead of the first kept segment, which it still governs.
    QTest::newRow("key of a removed segment written again")
        << kHead + u"#EXT-X-KEY:METHOD=AES-128,URI=\"k.key\",IV=0x1\n"_s + kAd + disc + film(0, 6) + end
        << kHead + u"#EXT-X-KEY:METHOD=AES-128,URI=\"https://cdn.example/v/1/k.key\",IV=0x1\n"_s + filmOut(0, 6) + end
        << 2;
    // A key line inside the ad run changes the key for everything after it, so it is kept in front
    // of f3.
    QTest::newRow("key set by the ad stays in force")
        << kHead + film(0, 3) + disc + u"#EXT-X-KEY:METHOD=NONE\n"_s + kAd + disc + film(3, 3) + end
        << kHead + filmOut(0, 3) + disc + u"#EXT-X-KEY:METHOD=NONE\n"_s + filmOut(3, 3) + end << 2;
    // An AES-128 key without an IV takes the media sequence number as IV: from 7, f0 to f2 are 7
    // to 9, the ad 10 and 11, f3 12 (0x0c) and f4 13 (0x0d), so once the ad goes, the kept
    // segments after it carry their old numbers as explicit IVs.
    QTest::newRow("key from the sequence number: IV written per segment")
        << u"#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n"_s + film(0, 3) + disc + kAd + disc
               + film(3, 2) + end
        << u"#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n#EXT-X-KEY:METHOD=AES-128,URI=\"https://cdn.example/v/1/k\"\n"_s
               + filmOut(0, 3) + disc
               + u"#EXTINF:10,\n"
                 u"#EXT-X-KEY:METHOD=AES-128,URI=\"https://cdn.example/v/1/k\",IV=0x0000000000000000000000000000000c\n"
                 u"https://cdn.example/v/1/f3.ts\n#EXTINF:10,\n"
                 u"#EXT-X-KEY:METHOD=AES-128,URI=\"https://cdn.example/v/1/k\",IV=0x0000000000000000000000000000000d\n"
                 u"https://cdn.example/v/1/f4.ts\n"_s
               + end
        << 2;
    // As with a key, an init map that stood before removed segments is written again, resolved,
    // for the segments that follow.
    QTest::newRow("map of a removed segment written again")
        << kHead + u"#EXT-X-MAP:URI=\"init.mp4\"\n"_s + kAd + disc + film(0, 6) + end
        << kHead + u"#EXT-X-MAP:URI=\"https://cdn.example/v/1/init.mp4\"\n"_s + filmOut(0, 6) + end << 2;
    // A tag for the whole playlist, such as EXT-X-INDEPENDENT-SEGMENTS, stays even when it sits
    // among removed segments.
    QTest::newRow("playlist tags of a removed segment stay")
        << u"#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-DISCONTINUITY\n#EXTINF:3,\nhttps://ads.example/a0.ts\n"_s
           u"#EXT-X-INDEPENDENT-SEGMENTS\n#EXTINF:3,\nhttps://ads.example/a1.ts\n"_s
               + disc + film(0, 6) + end
        << u"#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-INDEPENDENT-SEGMENTS\n"_s + filmOut(0, 6) + end << 2;
    // A leading run before the first discontinuity is not always removed: these two 4 s segments
    // under the film's host stay, and the count removed is 0.
    QTest::newRow("opening joined at the start stays")
        << kHead + u"#EXTINF:4,\n/op/o0.ts\n#EXTINF:4,\n/op/o1.ts\n"_s + disc + film(0, 6) + end
        << kHead + u"#EXTINF:4,\nhttps://cdn.example/op/o0.ts\n#EXTINF:4,\nhttps://cdn.example/op/o1.ts\n"_s + disc
               + filmOut(0, 6) + end
        << 0;
}

void TestPlaylistCleaner::cleaning()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(int, removed);
    // Comparing lists of lines makes a failure show which line differs.
    const hls::Cleaned cleaned = hls::cleanPlaylist(input.toUtf8(), kOrigin);
    QCOMPARE(cleaned.kind, hls::PlaylistKind::Media);
    QCOMPARE(QString::fromUtf8(cleaned.text).split(u'\n'), expected.split(u'\n'));
    QCOMPARE(cleaned.removedSegments, removed);
    // Every ad in these rows is made of 3 s segments, so the seconds follow from the count.
    QCOMPARE(cleaned.removedSeconds, removed * 3.0);
}

void TestPlaylistCleaner::notPlaylistUnchanged()
{
    // The text has CRLF line ends and a byte that is not valid UTF-8; it must come back byte for
    // byte.
    const QByteArray page = "<html>\r\nnot found\xff</html>";
    const hls::Cleaned cleaned = hls::cleanPlaylist(page, kOrigin);
    QCOMPARE(cleaned.kind, hls::PlaylistKind::NotPlaylist);
    QCOMPARE(cleaned.text, page);
}

void TestPlaylistCleaner::masterThroughServer()
{
    const QString master = u"#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"国语\",URI=\"a/zh.m3u8\"\n"_s
                           u"#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\n720/index.m3u8\n"
                           u"#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"k.key\"\n"_s;
    const auto server = [](const QString &absolute) -> QString {
        return u"http://127.0.0.1:5/t/"_s + absolute.sliced(8);
    };
    const hls::Cleaned cleaned = hls::cleanPlaylist(master.toUtf8(), kOrigin, server);
    QCOMPARE(cleaned.kind, hls::PlaylistKind::Master);
    // The rendition URI and the variant line go through the mapping, while the session key's URI
    // is only resolved; the non-ASCII NAME passes through unchanged.
    QCOMPARE(QString::fromUtf8(cleaned.text),
             u"#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"国语\","
             u"URI=\"http://127.0.0.1:5/t/cdn.example/v/1/a/zh.m3u8\"\n"
             u"#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\nhttp://127.0.0.1:5/t/cdn.example/v/1/720/index.m3u8\n"
             u"#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"https://cdn.example/v/1/k.key\"\n"_s);
}

void TestPlaylistCleaner::quarterAtMost()
{
    // Two ads of 6 s each beside 30 s of film would take 40 %: none goes.
    const QString disc = u"#EXT-X-DISCONTINUITY\n"_s;
    // The second ad is kAd with a0 and a1 renamed b0 and b1, and it has no closing discontinuity,
    // sitting just before ENDLIST.
    const QString input = kHead + film(0, 2) + disc + kAd + disc + film(2, 1) + disc
                          + QString(kAd).replace(u"a0"_s, u"b0"_s).replace(u"a1"_s, u"b1"_s) + u"#EXT-X-ENDLIST\n"_s;
    const hls::Cleaned cleaned = hls::cleanPlaylist(input.toUtf8(), kOrigin);
    // Over the limit nothing is removed, a note is set, and all four ad addresses remain in the
    // output.
    QCOMPARE(cleaned.removedSegments, 0);
    QVERIFY(!cleaned.note.isEmpty());
    QCOMPARE(QString::fromUtf8(cleaned.text).count(u"ads.example"_s), 4);
}

// The demo's first episodes carry an ad for "播放" to take out; the others
// are clean.
void TestPlaylistCleaner::demoEpisodeWithAd()
{
    // The request the sample site would receive for episode 1 of show 1; sampleSiteAnswer is
    // called directly with it.
    RecordedRequest request;
    request.method = "GET";
    request.host = u"m3u8.zy0.example"_s;
    request.path = "/1/1/index.m3u8";
    const QUrl base(u"http://m3u8.zy0.example/1/1/index.m3u8"_s);
    const hls::Cleaned withAd = hls::cleanPlaylist(samplesite::sampleSiteAnswer(request).body, base);
    QCOMPARE(withAd.kind, hls::PlaylistKind::Media);
    // Three ad segments of 1.5 s in all are expected to go, and no "/ad/" address is left.
    QCOMPARE(withAd.removedSegments, 3);
    QCOMPARE(withAd.removedSeconds, 1.5);
    QVERIFY(!withAd.text.contains("/ad/"));
    // The removed ad segment itself is still served by the site.
    request.path = "/1/1/ad/ad2.ts";
    QVERIFY(samplesite::sampleSiteAnswer(request).body.startsWith('G')); // a transport stream's sync byte

    // Episode 2 is expected to come through without any removal.
    request.path = "/1/2/index.m3u8";
    const hls::Cleaned clean = hls::cleanPlaylist(samplesite::sampleSiteAnswer(request).body, base);
    QCOMPARE(clean.kind, hls::PlaylistKind::Media);
    QCOMPARE(clean.removedSegments, 0);
}

QTEST_APPLESS_MAIN(TestPlaylistCleaner)
#include "tst_playlistcleaner.moc"
