/*
 * Table test for copying::allAddresses, which joins the address part of each "label$address" entry
 * with line feeds, in list order.
 */
#include "library/addresslist.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestAddressList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allAddresses_data();
    void allAddresses();
};

void TestAddressList::allAddresses_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList{u"第1集$http://v.example/1"_s} << u"http://v.example/1"_s;
    QTest::newRow("in list order, no line end after the last")
        << QStringList{u"b$http://v.example/2"_s, u"a$http://v.example/1"_s, u"c$http://v.example/3"_s}
        << u"http://v.example/2\nhttp://v.example/1\nhttp://v.example/3"_s;
    // Entries without a $, or with nothing after it, are dropped; "x$$y" gives an empty address
    // and is dropped as well.
    QTest::newRow("entries without an address left out")
        << QStringList{u"第1集"_s, u"$http://v.example/2"_s, u"第3集$"_s, QString(),
                       u"x$$y"_s,  u"d$http://v.example/4"_s}
        << u"http://v.example/2\nhttp://v.example/4"_s;
    // Only the text between the first and second $ is kept, spaces and all.
    QTest::newRow("cut as a double-click copies")
        << QStringList{u"a$http://v.example/1$extra"_s, u"b$ web page 2 "_s} << u"http://v.example/1\n web page 2 "_s;
    // No scheme is filtered: every address is copied exactly as written.
    QTest::newRow("any scheme, as written") << QStringList{u"a$javascript:x"_s} << u"javascript:x"_s;
}

void TestAddressList::allAddresses()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    QCOMPARE(copying::allAddresses(entries), expected);
}

QTEST_APPLESS_MAIN(TestAddressList)
#include "tst_addresslist.moc"
