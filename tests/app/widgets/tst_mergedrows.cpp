/*
 * Checks how ResultModel groups result rows from numbered sources into one row per title when
 * merging is on. A merged row shows its first hit's name with a suffix counting its hits, and the
 * rest of that row is that first hit. The tests cover grouping, switching merging on and off,
 * sources that arrive late or out of order, the group's hits and their flat positions, sorting,
 * and per-link marks. Two helpers build hits and read back the name column. Where a
 * QAbstractItemModelTester is attached, it checks every change the model signals.
 */
#include "app/widgets/resultmodel.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a row whose update time ends with the link's last character, so two hits with the same
// title still differ in more than the link. The year defaults to 0, which the year cases use as a
// hit that gives no year.
ResultRow hit(const QString &name, const QString &link, int year = 0)
{
    return ResultRow{name, u"剧集"_s, u"2026-12-0"_s + link.right(1), u"http://site/"_s + link, year};
}

// Reads the display text of the name column row by row, which is where a merged row's count suffix
// appears.
QStringList shownNames(const ResultModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.data(model.index(row, ResultModel::NameColumn)).toString());
    return names;
}

} // namespace

class TestMergedRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grouping_data();
    void grouping();
    void togglesAtOnce();
    void laterRowsJoin();
    void mergedRowStandsForItsHits();
    void sortsMergedRows();
    void marks();
};

// Each row gives the hits of source 0 and source 1 and the names expected after merging. Tags such
// as " [HD]" or a trailing parenthesised note do not split a title, but years and seasons do. In
// "seasons apart", 第二季 and " S2" join, while the title with no season stays alone.
void TestMergedRows::grouping_data()
{
    QTest::addColumn<QList<ResultRow>>("engine0");
    QTest::addColumn<QList<ResultRow>>("engine1");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("same title") << QList<ResultRow>{hit(u"西游记"_s, u"a1"_s), hit(u"红楼梦"_s, u"a2"_s)}
                                << QList<ResultRow>{hit(u"西游记 [HD]"_s, u"b1"_s)}
                                << QStringList{u"西游记（2 个源）"_s, u"红楼梦"_s};
    // Source 1 lists 三国演义 first, yet 红楼梦 leads because a merged row takes the place of its
    // earliest hit. The suffix is added after a name that already ends in a full-width
    // parenthesis.
    QTest::newRow("in the place of the first hit")
        << QList<ResultRow>{hit(u"红楼梦"_s, u"a1"_s)}
        << QList<ResultRow>{hit(u"三国演义（国语）"_s, u"b1"_s), hit(u"红楼梦（蓝光）"_s, u"b2"_s),
                            hit(u"三国演义"_s, u"b3"_s)}
        << QStringList{u"红楼梦（2 个源）"_s, u"三国演义（国语）（2 个源）"_s};
    // Only one of source 1's two hits joins the 2019 hit, so two rows remain, each named 小妇人.
    QTest::newRow("years apart") << QList<ResultRow>{hit(u"小妇人"_s, u"a1"_s, 2019)}
                                 << QList<ResultRow>{hit(u"小妇人"_s, u"b1"_s, 1994), hit(u"小妇人"_s, u"b2"_s)}
                                 << QStringList{u"小妇人（2 个源）"_s, u"小妇人"_s};
    // A year written in the name counts like a year field: 2019 against 1994 keeps the two apart.
    QTest::newRow("year in the name") << QList<ResultRow>{hit(u"小妇人(2019)"_s, u"a1"_s)}
                                      << QList<ResultRow>{hit(u"小妇人"_s, u"b1"_s, 1994)}
                                      << QStringList{u"小妇人(2019)"_s, u"小妇人"_s};
    QTest::newRow("seasons apart") << QList<ResultRow>{hit(u"庆余年第二季"_s, u"a1"_s)}
                                   << QList<ResultRow>{hit(u"庆余年"_s, u"b1"_s), hit(u"庆余年 S2"_s, u"b2"_s)}
                                   << QStringList{u"庆余年第二季（2 个源）"_s, u"庆余年"_s};
    // Engine 1's texts are kept as UTF-16 (one is not valid Unicode): its
    // names are the same titles all the same.
    ResultRow broken = hit(u"西游记"_s, u"b1"_s);
    broken.category = u"剧"_s + QChar(0xD800);
    // The count is 3: source 0's two 西游记 hits plus the broken one from source 1.
    QTest::newRow("kept in UTF-16") << QList<ResultRow>{hit(u"西游记"_s, u"a1"_s), hit(u"西游记"_s, u"a2"_s)}
                                    << QList<ResultRow>{broken, hit(u"红楼梦"_s, u"b2"_s)}
                                    << QStringList{u"西游记（3 个源）"_s, u"红楼梦"_s};
}

// Merging is turned on before any rows arrive, and sources are filled in order, so row 0 always
// starts with engine0's first hit.
void TestMergedRows::grouping()
{
    QFETCH(QList<ResultRow>, engine0);
    QFETCH(QList<ResultRow>, engine1);
    QFETCH(QStringList, names);

    ResultModel model;
    QAbstractItemModelTester tester(&model);
    model.setMerged(true);
    model.setSourceRows(0, engine0);
    model.setSourceRows(1, engine1);
    QCOMPARE(shownNames(model), names);
    // Category, time and link are the first hit's, and the row is that hit.
    QCOMPARE(model.row(0), engine0.first());
    QCOMPARE(model.data(model.index(0, ResultModel::LinkColumn)).toString(), engine0.first().link);
    QCOMPARE(model.data(model.index(0, ResultModel::CategoryColumn)).toString(), engine0.first().category);
    QCOMPARE(model.data(model.index(0, ResultModel::UpdateTimeColumn)).toString(), engine0.first().updateTime);
}

// With merging off, the flat list shows source 0's rows and then source 1's. Switching merging on
// or off rebuilds the rows at once, with no data reload.
void TestMergedRows::togglesAtOnce()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model);
    model.setSourceRows(0, {hit(u"西游记"_s, u"a1"_s), hit(u"红楼梦"_s, u"a2"_s)});
    model.setSourceRows(1, {hit(u"西游记"_s, u"b1"_s)});
    QCOMPARE(model.rowCount(), 3);
    model.setMerged(true);
    QCOMPARE(shownNames(model), (QStringList{u"西游记（2 个源）"_s, u"红楼梦"_s}));
    model.setMerged(false);
    QCOMPARE(shownNames(model), (QStringList{u"西游记"_s, u"红楼梦"_s, u"西游记"_s}));
    // The favourites merge as well.
    model.setMerged(true);
    model.setRows({hit(u"西游记"_s, u"a1"_s), hit(u"西游记"_s, u"b1"_s)});
    QCOMPARE(shownNames(model), QStringList{u"西游记（2 个源）"_s});
    // clear drops the rows but keeps the merged flag.
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.isMerged());
}

// Source numbers need not start at 0. The first hit of a group follows source number, not the
// order in which sources arrive.
void TestMergedRows::laterRowsJoin()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model);
    model.setMerged(true);
    model.setSourceRows(2, {hit(u"西游记"_s, u"c1"_s)});
    QCOMPARE(shownNames(model), QStringList{u"西游记"_s});
    model.setSourceRows(3, {hit(u"西游记"_s, u"d1"_s)});
    QCOMPARE(shownNames(model), QStringList{u"西游记（2 个源）"_s});
    QCOMPARE(model.row(0).link, u"http://site/c1"_s);
    // A source before them in the list gives the group its first hit.
    model.setSourceRows(0, {hit(u"西游记(1986)"_s, u"a1"_s)});
    // The suffix counts 3. The name comes from source 0's hit, and its "(1986)" does not split it
    // from hits that give no year.
    QCOMPARE(shownNames(model), QStringList{u"西游记(1986)（3 个源）"_s});
    QCOMPARE(model.row(0).link, u"http://site/a1"_s);
}

// hits lists a merged row's hits in source order. hitPlaces gives their positions in the flat
// list: a1 is 0, a2 is 1, b1 is 2, so the group is {1, 2}. indexOfLink finds only a row's first
// hit, so b1 gives -1, and a row past the end gives an empty list.
void TestMergedRows::mergedRowStandsForItsHits()
{
    ResultModel model;
    model.setMerged(true);
    model.setSourceRows(0, {hit(u"红楼梦"_s, u"a1"_s), hit(u"西游记"_s, u"a2"_s)});
    model.setSourceRows(1, {hit(u"西游记"_s, u"b1"_s)});
    QCOMPARE(model.hits(1).size(), 2);
    QCOMPARE(model.hits(1).at(0).link, u"http://site/a2"_s);
    QCOMPARE(model.hits(1).at(1).link, u"http://site/b1"_s);
    QCOMPARE(model.hitPlaces(1), (QList<qsizetype>{1, 2}));
    QCOMPARE(model.hits(0), QList<ResultRow>{hit(u"红楼梦"_s, u"a1"_s)});
    QCOMPARE(model.indexOfLink(u"http://site/a2"_s), 1);
    QCOMPARE(model.indexOfLink(u"http://site/b1"_s), -1);
    QVERIFY(model.hits(5).isEmpty());
    // The name of a merged row's hit is as listed.
    QCOMPARE(model.row(1).name, u"西游记"_s);
    // The record line matches the plain hit's, so the count suffix stays in the display and never
    // reaches the row data.
    QCOMPARE(model.row(1).recordLine(), hit(u"西游记"_s, u"a2"_s).recordLine());
}

// Sorting by name keeps the groups whole. A source added later joins its group without breaking
// the descending order. Turning merging off keeps that order and puts each group's hits next to
// each other.
void TestMergedRows::sortsMergedRows()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model);
    model.setMerged(true);
    model.setSourceRows(0, {hit(u"c"_s, u"a1"_s), hit(u"a"_s, u"a2"_s)});
    model.setSourceRows(1, {hit(u"b"_s, u"b1"_s), hit(u"c"_s, u"b2"_s)});
    model.sort(ResultModel::NameColumn, Qt::DescendingOrder);
    QCOMPARE(shownNames(model), (QStringList{u"c（2 个源）"_s, u"b"_s, u"a"_s}));
    QCOMPARE(model.hits(0).size(), 2);
    model.setSourceRows(2, {hit(u"b"_s, u"c1"_s)});
    QCOMPARE(shownNames(model), (QStringList{u"c（2 个源）"_s, u"b（2 个源）"_s, u"a"_s}));
    model.setMerged(false);
    QCOMPARE(shownNames(model), (QStringList{u"c"_s, u"c"_s, u"b"_s, u"b"_s, u"a"_s}));
}

// Marks are keyed by link. The flag makes the name bold, and the label becomes the tooltip. An
// empty mark removes the bolding, and clearMarks drops every tooltip.
void TestMergedRows::marks()
{
    ResultModel model;
    model.setRows({hit(u"西游记"_s, u"a1"_s), hit(u"红楼梦"_s, u"a2"_s)});
    QVERIFY(!model.data(model.index(0, 0), Qt::FontRole).isValid());
    model.setMark(u"http://site/a1"_s, {true, u"有更新：第11集"_s});
    QVERIFY(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().bold());
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), u"有更新：第11集"_s);
    QVERIFY(!model.data(model.index(1, 0), Qt::FontRole).isValid());
    // A label that looks like markup is shown as written.
    model.setMark(u"http://site/a2"_s, {false, u"有更新：<b>第3集</b>"_s});
    const QString tip = model.data(model.index(1, 0), Qt::ToolTipRole).toString();
    // The tooltip carries the label escaped, so "<b>" appears as "&lt;b&gt;" and is not rendered.
    QVERIFY(tip.contains(u"&lt;b&gt;"_s));
    QVERIFY(!model.data(model.index(1, 0), Qt::FontRole).isValid());
    model.setMark(u"http://site/a1"_s, {});
    QVERIFY(!model.data(model.index(0, 0), Qt::FontRole).isValid());
    model.clearMarks();
    QVERIFY(!model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
}

QTEST_MAIN(TestMergedRows)
#include "tst_mergedrows.moc"
