/*
 * Tests the engine table, which maps an index to its site address, search form address and POST
 * body. It also tests the reverse lookup from a link to an engine index and ResultRow's one-line
 * record format. Rows cover each engine, indices outside the table, and links that match no site
 * address or several.
 */
#include "sources/form/engines.h"
#include "sources/resultrow.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestEngines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data();
    void table();
    void outsideTheTable();
    void engineIndex_data();
    void engineIndex();
    void recordLine_data();
    void recordLine();
};

void TestEngines::table_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("body");

    // Engine 0 posts only the keyword; engines 1 to 3 append &submit=search.
    QTest::newRow("engine 0") << 0 << u"http://zy0.example"_s << u"http://zy0.example/index.php?m=vod-search"_s
                              << u"wd=%E4%B8%AD"_s;
    QTest::newRow("engine 1") << 1 << u"http://zy1.example"_s << u"http://zy1.example/index.php?m=vod-search"_s
                              << u"wd=%E4%B8%AD&submit=search"_s;
    QTest::newRow("engine 2") << 2 << u"http://zy2.example"_s << u"http://zy2.example/index.php?m=vod-search"_s
                              << u"wd=%E4%B8%AD&submit=search"_s;
    QTest::newRow("engine 3") << 3 << u"http://zy3.example"_s << u"http://zy3.example/index.php?m=vod-search"_s
                              << u"wd=%E4%B8%AD&submit=search"_s;
}

void TestEngines::table()
{
    QFETCH(int, engine);
    QFETCH(QString, site);
    QFETCH(QString, form);
    QFETCH(QString, body);
    QCOMPARE(siteAddress(engine), site);
    QCOMPARE(searchFormAddress(engine), form);
    QCOMPARE(requestBody(engine, u"%E4%B8%AD"_s), body);
    // The bare site address maps back to its own index, so the forward and reverse lookups agree.
    QCOMPARE(GetEngineIndex(site), engine);
    // An empty keyword is posted as it is.
    QCOMPARE(requestBody(engine, {}), engine == 0 ? u"wd="_s : u"wd=&submit=search"_s);
    // The body takes the encoded keyword without any further change.
    QCOMPARE(requestBody(engine, u"a&b=c%"_s).mid(3, 6), u"a&b=c%"_s);
}

void TestEngines::outsideTheTable()
{
    // kEngineCount is one past the last valid index; every lookup yields an empty string there and
    // beyond.
    for (int engine : {-1, kEngineCount, 1000}) {
        QVERIFY(siteAddress(engine).isEmpty());
        QVERIFY(searchFormAddress(engine).isEmpty());
        QVERIFY(requestBody(engine, u"x"_s).isEmpty());
    }
}

void TestEngines::engineIndex_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("engine");

    QTest::newRow("engine 0 link") << u"http://zy0.example/?m=vod-detail-id-1.html"_s << 0;
    QTest::newRow("engine 1 link") << u"http://zy1.example/?m=vod-detail-id-1.html"_s << 1;
    QTest::newRow("engine 2 link") << u"http://zy2.example/?m=vod-detail-id-1.html"_s << 2;
    QTest::newRow("engine 3 link") << u"http://zy3.example/?m=vod-detail-id-1.html"_s << 3;
    QTest::newRow("bare site address") << u"http://zy3.example"_s << 3;
    QTest::newRow("site address anywhere") << u"收藏--http://zy2.example/x"_s << 2;
    // Both addresses occur, and the engine 3 one comes first, yet 1 is returned: engines are tried
    // in index order and the first contained address wins, not the earliest position.
    QTest::newRow("first engine in index order wins") << u"http://zy3.examplehttp://zy1.example/x"_s << 1;
    // No match falls back to 0, the same value as a real engine 0 link, so a result of 0 alone
    // does not show that the link was recognised.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("no site address") << u"http://example.com/zy3"_s << 0;
    // Matching is case-sensitive and needs the scheme, so these two rows fall back to 0.
    QTest::newRow("other letter case") << u"HTTP://ZY2.EXAMPLE/x"_s << 0;
    QTest::newRow("without scheme") << u"zy2.example/x"_s << 0;
}

void TestEngines::engineIndex()
{
    QFETCH(QString, link);
    QFETCH(int, engine);
    QCOMPARE(GetEngineIndex(link), engine);
}

void TestEngines::recordLine_data()
{
    QTest::addColumn<ResultRow>("row");
    QTest::addColumn<QString>("line");

    // recordLine joins the four columns with -- in construction order. Empty columns leave the
    // separators touching, and a column that contains -- is written unchanged.
    QTest::newRow("four columns") << ResultRow{u"三体"_s, u"[国产剧]"_s, u"2024-05-16"_s, u"http://zy0.example/1"_s}
                                  << u"三体--[国产剧]--2024-05-16--http://zy0.example/1"_s;
    QTest::newRow("empty columns") << ResultRow{u"名"_s, {}, {}, u"http://zy1.example"_s}
                                   << u"名------http://zy1.example"_s;
    QTest::newRow("no escaping") << ResultRow{u"a--b"_s, u"c"_s, u"d"_s, u"e"_s} << u"a--b--c--d--e"_s;
}

void TestEngines::recordLine()
{
    QFETCH(ResultRow, row);
    QFETCH(QString, line);
    QCOMPARE(row.recordLine(), line);
}

QTEST_APPLESS_MAIN(TestEngines)
#include "tst_engines.moc"
