/*
 * Round-trip tests for the sample engine pages. samplepages builds search, detail and padded pages
 * from given hits, and the per-engine parsers parseResultPage and parseDetailPage must recover the
 * same rows and fields. Each data-driven test runs once for every engine index from 0 to
 * kEngineCount - 1. The samplesite tests check that pages served for the suggested keyword, and
 * for a posted form body, parse into rows that belong to the right engine.
 */
#include "samplepages.h"
#include "samplesite.h"
#include "sources/form/detailparsers.h"
#include "sources/form/engines.h"
#include "sources/form/resultparsers.h"

#include "resultrowstring.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The engine pages that the sample engines serve and the benchmarks measure
// are built from one markup; the parsers must read back from it exactly what
// was put in, for every engine.
class TestSamplePages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void searchPagesReadBack_data();
    void searchPagesReadBack();
    void detailPagesReadBack_data();
    void detailPagesReadBack();
    void paddedPageComesCloseToItsSize();
    void sampleSiteFindsTheSuggestedKeyword();
    void sampleSiteReadsFormBodies();
};

void TestSamplePages::searchPagesReadBack_data()
{
    // One row per engine index; detailPagesReadBack reuses this same table.
    QTest::addColumn<int>("engine");
    for (int engine = 0; engine < kEngineCount; ++engine)
        QTest::addRow("engine %d", engine) << engine;
}

void TestSamplePages::searchPagesReadBack()
{
    QFETCH(int, engine);
    // The three hits cover a time with hours and minutes, a hit whose fifth field is a 40-space
    // pad that must not reach the parsed row, and a hit with no category or time under a different
    // path shape.
    const QList<samplepages::Hit> hits{
        {u"西游记"_s, u"国产剧"_s, u"2026-12-01 08:30"_s, u"/?m=vod-detail-id-1.html"_s},
        {u"红楼梦"_s, u"古装剧"_s, u"2026-12-02"_s, u"/?m=vod-detail-id-2.html"_s, QString(40, u' ')},
        {u"三国演义"_s, {}, {}, u"/vod/3.html"_s},
    };
    QList<ResultRow> expected;
    for (const samplepages::Hit &hit : hits) {
        // Engine 0's parser keeps the category in brackets, so "国产剧" is expected as "[国产剧]", and
        // an empty category becomes "[]".
        const QString category = engine == 0 ? u'[' + hit.category + u']' : hit.category;
        // Links come back absolute, with siteAddress(engine) in front of the relative detail path.
        expected.append({hit.name, category, hit.updateTime, siteAddress(engine) + hit.detailPath});
    }
    QCOMPARE(parseResultPage(engine, samplepages::searchPage(engine, hits)), expected);
    // A page built with no hits must parse to an empty list, with no stray row.
    QCOMPARE(parseResultPage(engine, samplepages::searchPage(engine, {})), QList<ResultRow>());
}

void TestSamplePages::detailPagesReadBack_data()
{
    searchPagesReadBack_data();
}

void TestSamplePages::detailPagesReadBack()
{
    QFETCH(int, engine);
    samplepages::Detail detail{u"西游记"_s,
                               u"http://zy1.example/poster/1.png"_s,
                               u"唐僧师徒四人西天取经。"_s,
                               {u"第01集$https://v.example/1"_s, u"第02集$https://v.example/2"_s},
                               {u"第01集$https://m3u8.example/1/index.m3u8"_s}};
    const DetailPage page = parseDetailPage(engine, samplepages::detailPage(engine, detail));
    QCOMPARE(page.posterUrl, detail.posterUrl);
    QCOMPARE(page.synopsis, detail.synopsis);
    QCOMPARE(page.source1, detail.source1);
    QCOMPARE(page.source2, detail.source2);
    // The parser must not flag a fully built page as truncated.
    QVERIFY(!page.truncated);
}

void TestSamplePages::paddedPageComesCloseToItsSize()
{
    // 100 items in engine 2's layout with a 200 000-byte target: each item gets a pad so the page
    // comes near that size, and the parser must still read every item while ignoring the padding.
    const QString page = samplepages::paddedPage(
        samplepages::searchHead(2), samplepages::searchTail(2), 100, 200'000, [](int i, const QString &pad) {
            return samplepages::searchItem(
                2, {u"名"_s + QString::number(i), u"类"_s, u"时"_s, u"/d/"_s + QString::number(i), pad});
        });
    // Size is measured in UTF-8 bytes rather than QString characters, because each Chinese
    // character takes three bytes.
    QVERIFY(qAbs(page.toUtf8().size() - 200'000) < 200);
    const QList<ResultRow> rows = parseResultPage(2, page);
    QCOMPARE(rows.size(), 100);
    // The last row, index 99, shows the name built from the index and the relative path "/d/99"
    // made absolute on engine 2's site.
    QCOMPARE(rows.last(), (ResultRow{u"名99"_s, u"类"_s, u"时"_s, u"http://zy2.example/d/99"_s}));
}

void TestSamplePages::sampleSiteFindsTheSuggestedKeyword()
{
    for (int engine = 0; engine < kEngineCount; ++engine) {
        const QList<ResultRow> rows =
            parseResultPage(engine, QString::fromUtf8(samplesite::searchPage(engine, samplesite::suggestedKeyword())));
        QVERIFY(!rows.isEmpty());
        QVERIFY(rows.first().name.contains(u"西游记"_s));
        // GetEngineIndex of the first link must lead back to the engine whose page was served.
        QCOMPARE(GetEngineIndex(rows.first().link), engine);
    }
}

// The sample site reads the keyword of a form body, blanks and escapes included.
void TestSamplePages::sampleSiteReadsFormBodies()
{
    // A POST to engine 2's search form; the answer is read with engine 2's parser to match the zy2
    // host.
    RecordedRequest request;
    request.method = "POST";
    request.host = u"zy2.example"_s;
    request.path = "/index.php?m=vod-search";
    request.body = "wd=xiyouji+dasheng&submit=search";
    const QList<ResultRow> rows = parseResultPage(2, QString::fromUtf8(samplesite::sampleSiteAnswer(request).body));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().name, u"西游记之大圣归来"_s);
}

QTEST_APPLESS_MAIN(TestSamplePages)
#include "tst_samplepages.moc"
