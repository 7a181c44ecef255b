/*
 * Tests how probe figures of playback lines are ranked and shown. isBetter compares two
 * LineFigures, bestLine gives the index of the best one in a list, and figuresText gives the text
 * shown for one. Rows are built by two helpers, one for a measured line and one for a failed line;
 * a default LineFigures stands for a line never probed. better() checks isBetter both ways round,
 * so each row also shows the relation is strict.
 */
#include "detail/linefigures.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Converts megabytes per second with 1024 × 1024, so 3.2 becomes 3355443.2 bytes per second.
LineFigures measured(int height, double megabytesPerSecond, int delayMs)
{
    LineFigures figures;
    figures.probed = true;
    figures.height = height;
    figures.bytesPerSecond = megabytesPerSecond * 1024 * 1024;
    figures.delayMs = delayMs;
    return figures;
}

LineFigures failed(const QString &kind)
{
    LineFigures figures;
    figures.probed = true;
    figures.failure = kind;
    return figures;
}

} // namespace

class TestLineFigures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void better_data();
    void better();
    void best_data();
    void best();
    void text_data();
    void text();
};

void TestLineFigures::better_data()
{
    QTest::addColumn<LineFigures>("a");
    QTest::addColumn<LineFigures>("b");
    QTest::addColumn<bool>("aBetter");
    QTest::addColumn<bool>("bBetter");

    // Ranking keys in order, as these rows show them: a known resolution, then height, then speed,
    // then delay. Here 1080 at 0.5 MB/s beats 720 at 9 MB/s.
    QTest::newRow("resolution before speed") << measured(1080, 0.5, 900) << measured(720, 9, 10) << true << false;
    QTest::newRow("known before unknown") << measured(480, 0.5, 900) << measured(0, 9, 10) << true << false;
    QTest::newRow("speed before delay") << measured(720, 3, 900) << measured(720, 2, 10) << true << false;
    QTest::newRow("delay last") << measured(720, 3, 100) << measured(720, 3, 200) << true << false;
    // Equal figures are better in neither direction.
    QTest::newRow("equal") << measured(720, 3, 100) << measured(720, 3, 100) << false << false;
    // Even a barely working line of unknown resolution beats a failed line or one never probed.
    QTest::newRow("failure last") << measured(0, 0.01, 3900) << failed(u"超时"_s) << true << false;
    QTest::newRow("unprobed last") << measured(0, 0.01, 3900) << LineFigures() << true << false;
    // Two failures do not rank against each other, whatever their kinds.
    QTest::newRow("two failures") << failed(u"拒绝"_s) << failed(u"超时"_s) << false << false;
}

void TestLineFigures::better()
{
    QFETCH(LineFigures, a);
    QFETCH(LineFigures, b);
    QFETCH(bool, aBetter);
    QFETCH(bool, bBetter);
    QCOMPARE(lines::isBetter(a, b), aBetter);
    QCOMPARE(lines::isBetter(b, a), bBetter);
}

void TestLineFigures::best_data()
{
    QTest::addColumn<QList<LineFigures>>("figures");
    QTest::addColumn<qsizetype>("best");

    // -1 means no usable line: the list is empty or every entry failed.
    QTest::newRow("none") << QList<LineFigures>{} << qsizetype(-1);
    QTest::newRow("all failed") << QList<LineFigures>{failed(u"超时"_s), failed(u"HTTP 404"_s)} << qsizetype(-1);
    // Index 2 wins on height despite its lower speed, and the failure at index 0 is passed over.
    QTest::newRow("failure first") << QList<LineFigures>{failed(u"超时"_s), measured(720, 1, 300),
                                                         measured(1080, 0.2, 900)}
                                   << qsizetype(2);
    // On a tie the earliest index is kept.
    QTest::newRow("first of equals") << QList<LineFigures>{measured(720, 1, 300), measured(720, 1, 300)}
                                     << qsizetype(0);
}

void TestLineFigures::best()
{
    QFETCH(QList<LineFigures>, figures);
    QFETCH(qsizetype, best);
    QCOMPARE(lines::bestLine(figures), best);
}

void TestLineFigures::text_data()
{
    QTest::addColumn<LineFigures>("figures");
    QTest::addColumn<QString>("text");

    QTest::newRow("measured") << measured(1080, 3.2, 120) << u"1080p · 120 ms · 3.2 MB/s"_s;
    // 850/1024 MB/s shows as 850 KB/s, and height 0 shows as 未知.
    QTest::newRow("unknown resolution") << measured(0, 850.0 / 1024, 80) << u"未知 · 80 ms · 850 KB/s"_s;
    QTest::newRow("failed") << failed(u"HTTP 404"_s) << u"失败：HTTP 404"_s;
    // A line never probed shows no text at all.
    QTest::newRow("not probed") << LineFigures() << QString();
}

void TestLineFigures::text()
{
    QFETCH(LineFigures, figures);
    QFETCH(QString, text);
    QCOMPARE(lines::figuresText(figures), text);
}

QTEST_APPLESS_MAIN(TestLineFigures)
#include "tst_linefigures.moc"
