/*
 * Checks that text::shownAsWritten escapes every markup character, keeps line breaks inside a
 * paragraph whose white-space is pre-wrap, and gives an empty string for empty input.
 */
#include "text/plaintext.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPlainText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escapesEverything_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("rich");
        QTest::newRow("a picture") << u"<img src=\"/dev/zero\">"_s
                                   << u"<p style=\"white-space:pre-wrap\">&lt;img src=&quot;/dev/zero&quot;&gt;</p>"_s;
        // An entity already in the text is escaped again, so it shows literally as written.
        QTest::newRow("an entity") << u"a &amp; b"_s << u"<p style=\"white-space:pre-wrap\">a &amp;amp; b</p>"_s;
        QTest::newRow("lines") << u"甲：可用\n乙：超时"_s
                               << u"<p style=\"white-space:pre-wrap\">甲：可用\n乙：超时</p>"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void escapesEverything()
    {
        QFETCH(QString, plain);
        QFETCH(QString, rich);
        QCOMPARE(text::shownAsWritten(plain), rich);
    }
};

QTEST_APPLESS_MAIN(TestPlainText)
#include "tst_plaintext.moc"
