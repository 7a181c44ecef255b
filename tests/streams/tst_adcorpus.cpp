// The labelled playlists of tests/fixtures/hls, each with a sidecar .json:
// the ad segments as written ("ads"), the running time without them
// ("length"), the address it came from ("origin") and its kind.
#include "streams/playlistcleaner.h"

#include "fixtures.h"
#include "playlistwalk.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Prefix for proxied addresses. The checks rebuild expected addresses with the same throughServer,
// so only consistency matters.
const QString kServer = u"http://127.0.0.1:1/token/"_s;

QString throughServer(const QString &absolute)
{
    return kServer + QString::fromLatin1(absolute.toUtf8().toBase64(QByteArray::Base64UrlEncoding)) + u".m3u8"_s;
}

QUrl resolved(const QUrl &origin, const QString &uri)
{
    return origin.resolved(QUrl(uri));
}

// Totals summed over every corpus row and printed by cleanupTestCase. They live at namespace scope
// so they keep building from one row to the next.
struct Figures
{
    int playlists = 0, withAds = 0, clean = 0, masters = 0;
    int adSegments = 0, adSegmentsRemoved = 0;
    int filmSegments = 0, filmSegmentsRemoved = 0;
    double adSeconds = 0, adSecondsRemoved = 0;
    double worstLengthError = 0;
};

Figures g_figures;

} // namespace

class TestAdCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void corpus_data();
    void corpus();
    void cleanupTestCase();
};

void TestAdCorpus::corpus_data()
{
    QTest::addColumn<QString>("name");
    // Makes one row per .json label, named after its file without the extension; the corpus must
    // hold at least 30.
    const QStringList labels = QDir(fixtures::path(u"hls"_s)).entryList({u"*.json"_s}, QDir::Files, QDir::Name);
    QVERIFY(labels.size() >= 30);
    for (const QString &label : labels) {
        const QString name = label.chopped(5);
        QTest::newRow(qPrintable(name)) << name;
    }
}

void TestAdCorpus::corpus()
{
    QFETCH(QString, name);
    const QByteArray input = fixtures::bytes(u"hls/"_s + name + u".m3u8"_s);
    const QJsonObject label = QJsonDocument::fromJson(fixtures::bytes(u"hls/"_s + name + u".json"_s)).object();
    const QUrl origin(label.value(u"origin").toString());
    QVERIFY(origin.isValid());
    const hls::Cleaned cleaned = hls::cleanPlaylist(input, origin, throughServer);
    const QString output = QString::fromUtf8(cleaned.text);
    ++g_figures.playlists;

    // A master playlist must keep its line count, with every line that has no URI unchanged.
    // Variant and rendition URIs must go through throughServer, and any other URI attribute must
    // become an absolute address.
    if (label.value(u"kind").toString() == u"master") {
        ++g_figures.masters;
        QCOMPARE(cleaned.kind, hls::PlaylistKind::Master);
        const QStringList inLines = QString::fromUtf8(input).split(u'\n');
        const QStringList outLines = output.split(u'\n');
        QCOMPARE(outLines.size(), inLines.size());
        for (qsizetype k = 0; k < inLines.size(); ++k) {
            const QString in = inLines.at(k).trimmed();
            const QString out = outLines.at(k);
            // A variant URI is the line after #EXT-X-STREAM-INF in the input, so this test relies
            // on the output lines matching the input lines one to one.
            const bool variant = k > 0 && inLines.at(k - 1).startsWith(u"#EXT-X-STREAM-INF");
            const bool rendition = in.startsWith(u"#EXT-X-MEDIA:") || in.startsWith(u"#EXT-X-I-FRAME-STREAM-INF:");
            const QString inUri = variant ? in : playlistwalk::attribute(in, u"URI"_s);
            const QString outUri = variant ? out : playlistwalk::attribute(out, u"URI"_s);
            if (inUri.isEmpty()) {
                QCOMPARE(out, in);
                continue;
            }
            if (variant || rendition)
                QCOMPARE(outUri, throughServer(resolved(origin, inUri).toString(QUrl::FullyEncoded)));
            else
                QCOMPARE(QUrl(outUri), resolved(origin, inUri));
        }
        return;
    }

    QCOMPARE(cleaned.kind, hls::PlaylistKind::Media);
    // Ads are compared as resolved URLs, so relative and absolute spellings of the same segment
    // match.
    QSet<QUrl> ads;
    for (const QJsonValue &ad : label.value(u"ads").toArray())
        ads.insert(resolved(origin, ad.toString()));
    if (ads.isEmpty())
        ++g_figures.clean;
    else
        ++g_figures.withAds;

    const playlistwalk::Walk before = playlistwalk::walk(QString::fromUtf8(input));
    const playlistwalk::Walk after = playlistwalk::walk(output);
    // Every URI left in the output, whether a segment line or an attribute, must be absolute.
    for (const QString &uri : after.uris)
        QVERIFY2(!QUrl(uri).isRelative(), qPrintable(uri));

    // The film's segments as the origin lists them, and where each stood.
    QList<qsizetype> film;
    // film collects the input indices of the non-ad segments in their input order; the later
    // checks map output position k back through it.
    for (qsizetype k = 0; k < before.segments.size(); ++k) {
        const bool isAd = ads.contains(resolved(origin, before.segments.at(k).uri));
        if (isAd) {
            ++g_figures.adSegments;
            g_figures.adSeconds += before.segments.at(k).duration;
        } else {
            film.append(k);
        }
    }
    QSet<QUrl> kept;
    for (const playlistwalk::Segment &segment : after.segments)
        kept.insert(QUrl(segment.uri));
    for (qsizetype k = 0; k < before.segments.size(); ++k) {
        const QUrl url = resolved(origin, before.segments.at(k).uri);
        if (ads.contains(url) && !kept.contains(url)) {
            ++g_figures.adSegmentsRemoved;
            g_figures.adSecondsRemoved += before.segments.at(k).duration;
        }
    }
    g_figures.filmSegments += int(film.size());
    // Film removal is counted from the shortfall in output segments, clamped at zero because the
    // output can also be longer.
    g_figures.filmSegmentsRemoved += int(std::max<qsizetype>(0, film.size() - after.segments.size()));

    double seconds = 0;
    for (const playlistwalk::Segment &segment : after.segments)
        seconds += segment.duration;
    // The output's running time is the sum of its durations. The worst difference from the label
    // is kept for the report, and each row must stay within 0.5 s.
    const double lengthError = std::abs(seconds - label.value(u"length").toDouble());
    g_figures.worstLengthError = std::max(g_figures.worstLengthError, lengthError);

    // Every film segment kept, in order, with its key, its map and the
    // discontinuities that belong before it.
    QCOMPARE(after.segments.size(), film.size());
    for (qsizetype k = 0; k < film.size(); ++k) {
        const playlistwalk::Segment &was = before.segments.at(film.at(k));
        const playlistwalk::Segment &is = after.segments.at(k);
        QCOMPARE(QUrl(is.uri), resolved(origin, was.uri));
        QCOMPARE(is.duration, was.duration);
        // Key addresses are compared after resolving the input's relative address against the
        // origin, while method and IV must match as written. walk() derives an unwritten IV from
        // the media sequence, so the numbering of the kept segments affects this comparison.
        if (was.key == u"NONE")
            QCOMPARE(is.key, was.key);
        else
            QCOMPARE(is.key.section(u' ', 0, 0) + u' ' + QUrl(is.key.section(u' ', 1, 1)).toString() + u' '
                         + is.key.section(u' ', 2, 2),
                     was.key.section(u' ', 0, 0) + u' ' + resolved(origin, was.key.section(u' ', 1, 1)).toString()
                         + u' ' + was.key.section(u' ', 2, 2));
        QCOMPARE(QUrl(is.map), was.map.isEmpty() ? QUrl() : resolved(origin, was.map));
        // A segment is joined when it directly followed its predecessor in the input. A gap means
        // ads were cut between them, so a discontinuity is expected there.
        const bool joined = k > 0 && film.at(k - 1) == film.at(k) - 1;
        // The first segment keeps a discontinuity only if it had one and was first in the input.
        // For example, if input segments 0 and 1 are ads, film starts at 2 and must not open with
        // a discontinuity.
        const bool expected = k == 0 ? film.at(0) == 0 && was.discontinuity : !joined || was.discontinuity;
        QVERIFY2(is.discontinuity == expected, qPrintable(u"segment "_s + QString::number(k)));
    }
    // Cutting ads at the ends or back to back must not leave two discontinuity tags in a row or
    // one after the last segment.
    QVERIFY(!after.doubledDiscontinuity);
    QVERIFY(!after.discontinuityAtEnd);
    QVERIFY2(lengthError <= 0.5, qPrintable(QString::number(seconds)));
    // removedSegments must equal the number of ad segments found in the input.
    QCOMPARE(cleaned.removedSegments, before.segments.size() - film.size());
}

void TestAdCorpus::cleanupTestCase()
{
    const Figures &f = g_figures;
    // Printed once after all rows, summing over the whole corpus.
    qInfo("corpus: %d playlists (%d with ads, %d clean media, %d masters)", f.playlists, f.withAds, f.clean, f.masters);
    qInfo("corpus: ad segments removed %d of %d (%.1f of %.1f s)", f.adSegmentsRemoved, f.adSegments,
          f.adSecondsRemoved, f.adSeconds);
    qInfo("corpus: film segments removed %d of %d", f.filmSegmentsRemoved, f.filmSegments);
    qInfo("corpus: largest difference from the labelled length %.3f s", f.worstLengthError);
}

QTEST_APPLESS_MAIN(TestAdCorpus)
#include "tst_adcorpus.moc"
