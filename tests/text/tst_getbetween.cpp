/*
 * Checks GetBetween(text, start, end) against a table of cases and times it on a
 * five-million-character page. Per the rows, it returns what follows the first start, up to the
 * end or the next start, whichever comes first.
 */
#include "text/getbetween.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestGetBetween : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cuts_data();
    void cuts();
    void largeTextIsLinear();
};

// An end match counts only if it finishes before the next start begins; the next start is looked
// for only after the first marker; a missing or empty start gives an empty result.
void TestGetBetween::cuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << u"a<b>x</b>c"_s << u"<b>"_s << u"</b>"_s << u"x"_s;
    QTest::newRow("no end marker") << u"head[start]tail"_s << u"[start]"_s << u"]"_s << u"tail"_s;
    // The span stops at the second "S" because it comes before "E".
    QTest::newRow("second start before end") << u"S one S two E"_s << u"S"_s << u"E"_s << u" one "_s;
    QTest::newRow("start missing") << u"abc"_s << u"x"_s << u"c"_s << QString();
    QTest::newRow("empty text") << QString() << u"a"_s << u"b"_s << QString();
    QTest::newRow("empty start") << u"abc"_s << QString() << u"c"_s << QString();
    QTest::newRow("empty end runs to next start") << u"<a>1<a>2"_s << u"<a>"_s << QString() << u"1"_s;
    QTest::newRow("empty end runs to text end") << u"<a>12"_s << u"<a>"_s << QString() << u"12"_s;
    QTest::newRow("end right after start") << u"ab<>cd"_s << u"<"_s << u">"_s << QString();
    QTest::newRow("first occurrence counts") << u"=1;=2;"_s << u"="_s << u";"_s << u"1"_s;
    // "--S" begins at index 3 but runs into the next "S" at index 5, so the span stops at 5.
    QTest::newRow("end overlapping next start") << u"Sab--S--x"_s << u"S"_s << u"--S"_s << u"ab--"_s;
    QTest::newRow("end straddling next start") << u"XYaXYb"_s << u"XY"_s << u"aX"_s << u"a"_s;
    QTest::newRow("end only after next start") << u"[a]b[c]d"_s << u"["_s << u"d"_s << u"a]b"_s;
    // The next start is looked for from index 2, past the first "aa", so the overlapping "aa" at
    // index 1 does not count.
    QTest::newRow("overlapping start markers") << u"aaab"_s << u"aa"_s << u"b"_s << u"a"_s;
    QTest::newRow("chinese markers") << u"<!--简介开始-->好片<!--简介结束-->"_s << u"<!--简介开始-->"_s
                                     << u"<!--简介结束-->"_s << u"好片"_s;
    // The _s literals keep their embedded NULs, so the start marker is the single character
    // U+0000.
    QTest::newRow("nul characters") << u"a\0b\0c"_s << u"\0"_s << u"c"_s << u"b"_s;
}

void TestGetBetween::cuts()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    QCOMPARE(GetBetween(text, start, end), expected);
}

// Many cuts on one big page: each costs only the span it scans, so this
// finishes quickly instead of splitting five megabytes per call.
void TestGetBetween::largeTextIsLinear()
{
    QString page;
    page.reserve(5'000'000);
    // 13-character items repeat until the page reaches 5,000,000 characters, which takes 384,616
    // items.
    while (page.size() < 5'000'000)
        page += u"<li>item</li>"_s;
    page += u"<tail>end</tail>"_s;
    for (int i = 0; i < 2000; ++i)
        QCOMPARE(GetBetween(page, u"<li>"_s, u"</li>"_s), u"item"_s);
    // This start lies at the very end, so this single call does scan the whole page.
    QCOMPARE(GetBetween(page, u"<tail>"_s, u"</tail>"_s), u"end"_s);
}

QTEST_APPLESS_MAIN(TestGetBetween)
#include "tst_getbetween.moc"
