/*
 * Tests ResultModel, the table model of search hits. Rows arrive per engine through setSourceRows
 * and are kept grouped by ascending engine number, whatever order the engines arrive in. A later
 * call for the same engine replaces that engine's rows, and an empty list drops them. setRows puts
 * rows ahead of any that engines send later, and clear() starts the grouping afresh. Most cases
 * run under QAbstractItemModelTester, which fails the test on any model signal or index that
 * breaks Qt's model rules.
 */
#include "app/widgets/resultmodel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds count rows whose name is the prefix followed by the index, with a link ending in that
// name; for example, rowsOf("b", 2) gives b0 and b1, and a count of 0 gives an empty list.
QList<ResultRow> rowsOf(const QString &prefix, int count)
{
    QList<ResultRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({prefix + QString::number(i), u"c"_s, u"t"_s, u"http://x/"_s + prefix + QString::number(i)});
    return rows;
}

// Joins the row names with single spaces, so an expected order can be written as one string such
// as "a0 b0 b1".
QString names(const ResultModel &model)
{
    QStringList result;
    for (const ResultRow &row : model.rows())
        result.append(row.name);
    return result.join(u' ');
}

} // namespace

class TestResultModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupsInEngineOrder_data();
    void groupsInEngineOrder();
    void columnsAndRoles();
    void setRowsAndClear();
    void rowOutOfRange();
    void textsComeBackWhole_data();
    void textsComeBackWhole();
    void selectionFollowsRows();
};

// Each step is "engine:prefix:count".
void TestResultModel::groupsInEngineOrder_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("in order") << QStringList{u"0:a:2"_s, u"1:b:1"_s, u"2:c:1"_s, u"3:d:2"_s} << u"a0 a1 b0 c0 d0 d1"_s;
    // Engines arrive as 3, 1, 0, 2, yet the rows come out by engine number: a0, then b0 b1, then
    // c0, then d0.
    QTest::newRow("out of order") << QStringList{u"3:d:1"_s, u"1:b:2"_s, u"0:a:1"_s, u"2:c:1"_s} << u"a0 b0 b1 c0 d0"_s;
    QTest::newRow("an engine without rows") << QStringList{u"2:c:1"_s, u"1:b:0"_s, u"0:a:1"_s} << u"a0 c0"_s;
    // Engine 0 first sends three rows, then one; its three a-rows are replaced by z0, which stays
    // in front of engine 1's b0.
    QTest::newRow("an engine again replaces its rows") << QStringList{u"0:a:3"_s, u"1:b:1"_s, u"0:z:1"_s} << u"z0 b0"_s;
    QTest::newRow("an engine again with nothing") << QStringList{u"0:a:3"_s, u"1:b:1"_s, u"0:z:0"_s} << u"b0"_s;
}

void TestResultModel::groupsInEngineOrder()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const QString &step : std::as_const(steps)) {
        const QStringList parts = step.split(u':');
        // A step such as "1:b:2" gives engine 1 and the rows b0 and b1.
        model.setSourceRows(parts.at(0).toInt(), rowsOf(parts.at(1), parts.at(2).toInt()));
    }
    QCOMPARE(names(model), expected);
}

void TestResultModel::columnsAndRoles()
{
    ResultModel model;
    model.setSourceRows(0, {{u"名"_s, u"类"_s, u"时"_s, u"http://l"_s}});
    QCOMPARE(model.columnCount(), 4);
    const QStringList headers{u"资源名称"_s, u"影片类别"_s, u"更新时间"_s, u"链接地址"_s};
    const QStringList cells{u"名"_s, u"类"_s, u"时"_s, u"http://l"_s};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
        QCOMPARE(model.index(0, column).data().toString(), cells.at(column));
        // Every column is read-only but selectable, and the setData call below is refused.
        QVERIFY(!(model.flags(model.index(0, column)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, column)) & Qt::ItemIsSelectable);
    }
    QVERIFY(!model.setData(model.index(0, 0), u"x"_s));
    // recordLine joins the four cells with double dashes, in column order.
    QCOMPARE(model.row(0).recordLine(), u"名--类--时--http://l"_s);
}

void TestResultModel::setRowsAndClear()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceRows(2, rowsOf(u"c"_s, 2));
    // setRows takes the place of the two c-rows from engine 2, so only f0 to f2 remain.
    model.setRows(rowsOf(u"f"_s, 3));
    QCOMPARE(names(model), u"f0 f1 f2"_s);
    // Rows given after the favourites go after them.
    model.setSourceRows(0, rowsOf(u"a"_s, 1));
    QCOMPARE(names(model), u"f0 f1 f2 a0"_s);

    model.clear();
    QCOMPARE(model.rowCount(), 0);
    // After clear, engine 1's row is the only one shown.
    model.setSourceRows(1, rowsOf(u"b"_s, 1));
    QCOMPARE(names(model), u"b0"_s);
}

void TestResultModel::rowOutOfRange()
{
    ResultModel model;
    model.setSourceRows(0, rowsOf(u"a"_s, 1));
    // A row outside 0 to rowCount-1 gives a default-built ResultRow.
    QCOMPARE(model.row(-1), ResultRow());
    QCOMPARE(model.row(1), ResultRow());
    QCOMPARE(model.row(0).name, u"a0"_s);
}

// Every text comes back as it went in: empty ones, long ones, and ones that
// are not valid Unicode (a lone surrogate from a JSON escape), in list order
// and sorted.
void TestResultModel::textsComeBackWhole_data()
{
    QTest::addColumn<QString>("odd");
    QTest::newRow("empty") << QString();
    QTest::newRow("chinese") << u"庆余年&nbsp;第二季"_s;
    QTest::newRow("long") << u"长"_s.repeated(70000);
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + u"x"_s;
}

void TestResultModel::textsComeBackWhole()
{
    QFETCH(QString, odd);
    ResultModel model;
    QList<ResultRow> rows = rowsOf(u"a"_s, 3);
    rows[1] = ResultRow{odd, odd, odd, odd};
    model.setSourceRows(2, rows);
    // Engine 0's two rows go in front of engine 2's three, so the odd row, second in its group,
    // lands at model row 3.
    model.setSourceRows(0, rowsOf(u"b"_s, 2));
    QCOMPARE(model.row(3), rows.at(1));
    QCOMPARE(model.data(model.index(3, ResultModel::CategoryColumn)).toString(), odd);
    // After sorting by name, the order of the rows is not checked, only that each row is still
    // there whole.
    model.sort(ResultModel::NameColumn);
    QVERIFY(model.rows().contains(rows.at(1)));
    for (const ResultRow &row : rows)
        QVERIFY(model.rows().contains(row));
}

void TestResultModel::selectionFollowsRows()
{
    ResultModel model;
    QItemSelectionModel selection(&model);
    model.setSourceRows(2, rowsOf(u"c"_s, 3));
    selection.select(model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // Two rows are added in front and two behind; the selected c1 moves from row 1 to row 3, and
    // the selection moves with it.
    model.setSourceRows(0, rowsOf(u"a"_s, 2));
    model.setSourceRows(3, rowsOf(u"d"_s, 2));
    QCOMPARE(selection.selectedRows().size(), 1);
    const int row = selection.selectedRows().first().row();
    QCOMPARE(row, 3);
    QCOMPARE(model.row(row).name, u"c1"_s);
}

QTEST_MAIN(TestResultModel)
#include "tst_resultmodel.moc"
