/*
 * Table tests for PlayEntry's reading of "label$address" play lines. fromLine splits at the first
 * dollar and ends the address at the next one, and gives no entry when the line has no dollar.
 * cutAtDollar splits only at the first dollar and keeps the rest whole. Neither function trims
 * spaces.
 */
#include "sources/playentry.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPlayEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromLine_data();
    void fromLine();
    void cutAtDollar_data();
    void cutAtDollar();
};

void TestPlayEntry::fromLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("address");

    QTest::newRow("label and address") << u"第01集$http://v.example/1.m3u8"_s << true << u"第01集"_s
                                       << u"http://v.example/1.m3u8"_s;
    // With no dollar, fromLine gives no entry rather than treating the whole line as an address.
    QTest::newRow("no dollar") << u"http://v.example/1.m3u8"_s << false << QString() << QString();
    QTest::newRow("empty line") << QString() << false << QString() << QString();
    QTest::newRow("ends in its dollar") << u"第01集$"_s << true << u"第01集"_s << QString();
    QTest::newRow("empty label") << u"$http://v.example/1"_s << true << QString() << u"http://v.example/1"_s;
    // Only the text between the first and second dollar becomes the address; "flag$more" is
    // dropped.
    QTest::newRow("cut at the second dollar")
        << u"a$http://v.example/1$flag$more"_s << true << u"a"_s << u"http://v.example/1"_s;
    // Two dollars in a row leave an empty address, but an entry is still produced.
    QTest::newRow("two dollars together") << u"a$$b"_s << true << u"a"_s << QString();
    QTest::newRow("spaces kept") << u" a $ http://x "_s << true << u" a "_s << u" http://x "_s;
}

void TestPlayEntry::fromLine()
{
    QFETCH(QString, line);
    QFETCH(bool, read);
    QFETCH(QString, label);
    QFETCH(QString, address);

    const std::optional<PlayEntry> entry = PlayEntry::fromLine(line);
    QCOMPARE(entry.has_value(), read);
    if (entry) {
        QCOMPARE(entry->label, label);
        QCOMPARE(entry->address, address);
    }
}

void TestPlayEntry::cutAtDollar_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("one dollar") << u"1$http://a/1"_s << true << u"1"_s << u"http://a/1"_s;
    QTest::newRow("rest kept whole") << u"1$http://a/$1"_s << true << u"1"_s << u"http://a/$1"_s;
    QTest::newRow("no dollar") << u"http://a/1"_s << false << QString() << QString();
    // A lone dollar cuts into two empty pieces, and a result is still present.
    QTest::newRow("only a dollar") << u"$"_s << true << QString() << QString();
}

void TestPlayEntry::cutAtDollar()
{
    QFETCH(QString, line);
    QFETCH(bool, cut);
    QFETCH(QString, before);
    QFETCH(QString, after);

    const auto pieces = PlayEntry::cutAtDollar(line);
    QCOMPARE(pieces.has_value(), cut);
    if (pieces) {
        QCOMPARE(pieces->first.toString(), before);
        QCOMPARE(pieces->second.toString(), after);
    }
}

QTEST_APPLESS_MAIN(TestPlayEntry)
#include "tst_playentry.moc"
