/*
 * Checks findMarker against QStringView::indexOf, and getBetweenView, getBetweenViewAt and
 * findFirstOf against reference answers built from indexOf. A table covers chosen edge cases. An
 * exhaustive loop places one marker at every position in texts of up to 63 characters and searches
 * from every start. A seeded random loop then compares all four functions over a five-character
 * alphabet, where partial and overlapping matches are common.
 */
#include "text/markerfind.h"

#include "text/getbetween.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The cut rule of GetBetween written plainly with indexOf: the answer the
// fast search must give.
QStringView plainGetBetween(QStringView text, QStringView start, QStringView end)
{
    // An empty start marker counts as not found, so the cut is an empty view rather than the whole
    // text.
    const qsizetype first = start.isEmpty() ? -1 : text.indexOf(start);
    if (first < 0)
        return {};
    const QStringView rest = text.sliced(first + start.size());
    const qsizetype endAt = end.isEmpty() ? -1 : rest.indexOf(end);
    // The cut stops at the next start marker when the end marker is absent or would not finish
    // before that start. Example: text "ab<x<y>", start "<", end ">": rest is "x<y>", endAt is 3
    // and nextStart is 1; 3 + 1 > 1, so the answer is "x".
    const qsizetype nextStart = rest.indexOf(start);
    if (nextStart >= 0 && (endAt < 0 || endAt + end.size() > nextStart))
        return rest.first(nextStart);
    // With no end marker found, the cut runs to the end of the text.
    return endAt >= 0 ? rest.first(endAt) : rest;
}

} // namespace

// The fast marker search must answer exactly as QStringView::indexOf does,
// and GetBetween built on it as the plain cut rule does, wherever the marker
// falls relative to the eight-position steps.
class TestMarkerFind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsLikeIndexOf_data();
    void findsLikeIndexOf();
    void everyPositionAndLength();
    void randomTexts();
};

void TestMarkerFind::findsLikeIndexOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("from");

    QTest::newRow("empty text") << QString() << u"ab"_s << 0;
    QTest::newRow("empty marker") << u"abc"_s << QString() << 1;
    // The lone match sits after twenty filler characters, beyond the first positions searched.
    QTest::newRow("one character") << u"xxxxxxxxxxxxxxxxxxxxa"_s << u"a"_s << 0;
    QTest::newRow("marker longer than text") << u"abc"_s << u"abcd"_s << 0;
    QTest::newRow("whole text") << u"<li><span"_s << u"<li><span"_s << 0;
    // The filler shares the marker's first character, so each earlier position is a false
    // candidate; the only match ends exactly at the end of the text.
    QTest::newRow("at the very end") << (QString(37, u'x') + u"xing_vb6\">"_s) << u"xing_vb6\">"_s << 0;
    // The candidate at 0 agrees with the marker in its first and last characters and differs only
    // in the middle, so a check of the ends alone would stop there.
    QTest::newRow("first and last match, middle does not") << u"xing_vb5\">xing_vb6\">"_s << u"xing_vb6\">"_s << 0;
    QTest::newRow("from past the first") << u"ab--ab--ab"_s << u"ab"_s << 1;
    // A start of 9 in a four-character text must give -1, as indexOf does.
    QTest::newRow("from past the end") << u"abab"_s << u"ab"_s << 9;
    // Each run of a's is a partial match that fails at the b; the only real match starts at 20.
    QTest::newRow("overlapping candidates") << u"aaaaaaaaaaaaaaaaaaaaaaab"_s << u"aaab"_s << 0;
    // Filler and marker use code units at the top of the 16-bit range, where any signed comparison
    // of characters would differ.
    QTest::newRow("high characters") << (QString(20, QChar(0xFFFF)) + u"\uFFFE\uFFFF"_s) << u"\uFFFE\uFFFF"_s << 0;
    QTest::newRow("chinese marker") << u"<table><!--影片列表开始--><tr>"_s << u"<!--影片列表开始-->"_s << 0;
}

void TestMarkerFind::findsLikeIndexOf()
{
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QFETCH(int, from);
    QCOMPARE(findMarker(text, marker, from), QStringView(text).indexOf(marker, from));
    // Unlike indexOf, a negative start does not count from the end.
    QCOMPARE(findMarker(text, marker, -3), QStringView(text).indexOf(marker, 0));
}

void TestMarkerFind::everyPositionAndLength()
{
    const QString marker = u"<a href=\""_s;
    // Lengths 0 to 63 with every fitting position put the nine-character marker at every offset.
    // Each start from 0 up to the length itself is searched.
    for (int length = 0; length < 64; ++length) {
        for (int at = 0; at + marker.size() <= length; ++at) {
            QString text(length, u'a');
            text.replace(at, marker.size(), marker);
            for (int from = 0; from <= length; ++from)
                QCOMPARE(findMarker(text, marker, from), QStringView(text).indexOf(marker, from));
        }
    }
}

void TestMarkerFind::randomTexts()
{
    // A fixed seed makes the 20000 rounds the same on each run, so a failure repeats.
    QRandomGenerator random(7);
    // Text and markers share this small alphabet, so chance matches and near matches are frequent.
    const QString alphabet = u"ab<>\""_s;
    auto randomText = [&](int maxLength) {
        QString text;
        const int length = random.bounded(maxLength + 1);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(alphabet.size()));
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        // Rounds alternate between texts of up to 80 and up to 12 characters.
        const QString text = randomText(round % 2 ? 80 : 12);
        const QString start = randomText(4);
        const QString end = randomText(3);
        // The start may lie up to two places past the end of the text.
        const int from = random.bounded(text.size() + 2);
        QCOMPARE(findMarker(text, start, from), QStringView(text).indexOf(start, from));
        QCOMPARE(getBetweenView(text, start, end), plainGetBetween(text, start, end));
        // The position comes from indexOf and is -1 where start is absent; the answer must still
        // equal the reference.
        QCOMPARE(getBetweenViewAt(text, QStringView(text).indexOf(start), start, end),
                 plainGetBetween(text, start, end));

        // The first of two markers: the earlier one, the first given on a tie.
        if (start.isEmpty() || end.isEmpty())
            continue;
        const qsizetype one = QStringView(text).indexOf(start, from);
        const qsizetype other = QStringView(text).indexOf(end, from);
        const MarkerHit hit = findFirstOf(text, start, end, from);
        // When both markers sit at the same place, which happens when one is a prefix of the
        // other, the start marker wins. That is why one <= other selects which 0.
        if (one < 0 && other < 0) {
            QCOMPARE(hit.at, -1);
        } else if (one >= 0 && (other < 0 || one <= other)) {
            QCOMPARE(hit.at, one);
            QCOMPARE(hit.which, 0);
        } else {
            QCOMPARE(hit.at, other);
            QCOMPARE(hit.which, 1);
        }
    }
}

QTEST_APPLESS_MAIN(TestMarkerFind)
#include "tst_markerfind.moc"
