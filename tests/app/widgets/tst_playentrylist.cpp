/*
 * Tests PlayList, the list widget of play entries. Entries set in bulk or added one by one come
 * back unchanged through entries(), entry() and the model. Out-of-range rows give an empty string,
 * and the current and selected rows follow setCurrentRow, a cleared selection and clear().
 */
#include "app/widgets/playentrylist.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPlayEntryList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesComeBackWhole_data();
    void entriesComeBackWhole();
    void addingAndSelecting();
};

// The list keeps its entries packed: every entry comes back as it went in,
// also one that is not valid Unicode (a lone surrogate from a JSON escape).
void TestPlayEntryList::entriesComeBackWhole_data()
{
    QTest::addColumn<QString>("odd");
    QTest::newRow("empty") << QString();
    QTest::newRow("chinese") << u"第01集$https://v.example/庆余年.m3u8"_s;
    // 70000 copies of one character make a row longer than 65535 UTF-16 units.
    QTest::newRow("long") << u"长"_s.repeated(70000);
    QTest::newRow("lone surrogate") << QString(QChar(0xdc00)) + u"$http://x"_s;
}

void TestPlayEntryList::entriesComeBackWhole()
{
    QFETCH(QString, odd);
    PlayList list;
    const QStringList entries{u"第1集$http://a/1"_s, odd, u"第3集$http://a/3"_s};
    list.setEntries(entries);
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.entries(), entries);
    QCOMPARE(list.entry(1), odd);
    QCOMPARE(list.model()->data(list.indexOf(1)).toString(), odd);
    // Row 3 is one past the last of the three entries and -1 is before the first; both give an
    // empty string.
    QCOMPARE(list.entry(3), QString());
    QCOMPARE(list.entry(-1), QString());
}

void TestPlayEntryList::addingAndSelecting()
{
    PlayList list;
    QCOMPARE(list.currentRow(), -1);
    QCOMPARE(list.selectedRow(), -1);
    list.addItem(u"a$1"_s);
    list.addItems({u"b$2"_s, QString(QChar(0xd800))});
    QCOMPARE(list.entries(), (QStringList{u"a$1"_s, u"b$2"_s, QString(QChar(0xd800))}));
    list.setCurrentRow(1);
    QCOMPARE(list.currentRow(), 1);
    QCOMPARE(list.selectedRow(), 1);
    // selectedRow follows the selection model, so clearing the selection alone brings it back to
    // -1.
    list.selectionModel()->clearSelection();
    QCOMPARE(list.selectedRow(), -1);
    list.clear();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.currentRow(), -1);
}

QTEST_MAIN(TestPlayEntryList)
#include "tst_playentrylist.moc"
