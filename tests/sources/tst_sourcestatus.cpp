/*
 * Checks SourceStatus::text() against a table of rows. Each row gives a state, a hit count, a time
 * in milliseconds and, optionally, the other dialect the answer came in. text() must render
 * exactly the expected string for that row.
 */
#include "sources/sourcestatus.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace sources;

class TestSourceStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
};

void TestSourceStatus::text_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<int>("otherDialect"); // -1: none
    QTest::addColumn<QString>("text");

    QTest::newRow("answered") << int(SourceState::Answered) << 12 << 345 << -1 << u"12 个结果，345 ms"_s;
    QTest::newRow("answered without hits") << int(SourceState::Answered) << 0 << 7 << -1 << u"0 个结果，7 ms"_s;
    // The time-out and refusal rows pass non-zero milliseconds, yet their expected text holds no
    // time, so text() must leave the time out for those states.
    QTest::newRow("timed out") << int(SourceState::TimedOut) << 0 << 30000 << -1 << u"超时"_s;
    QTest::newRow("refused") << int(SourceState::Refused) << 0 << 3 << -1 << u"拒绝"_s;
    QTest::newRow("not an api answer") << int(SourceState::NotApiAnswer) << 0 << 80 << -1 << u"不是 API 应答"_s;
    QTest::newRow("answered in XML") << int(SourceState::Answered) << 3 << 20 << int(SourceType::Xml)
                                     << u"3 个结果，20 ms（应答为 XML）"_s;
    QTest::newRow("answered in JSON") << int(SourceState::Answered) << 0 << 20 << int(SourceType::Json)
                                      << u"0 个结果，20 ms（应答为 JSON）"_s;
    QTest::newRow("waiting") << int(SourceState::Waiting) << 0 << 0 << -1 << u"等待中"_s;
}

void TestSourceStatus::text()
{
    QFETCH(int, state);
    QFETCH(int, hits);
    QFETCH(int, milliseconds);
    QFETCH(int, otherDialect);
    QFETCH(QString, text);
    // The fourth member is left default-constructed so rows without a dialect test the plain text.
    // Only rows with otherDialect >= 0 set it, which is why -1 marks absence rather than a
    // SourceType value.
    SourceStatus status{SourceState(state), hits, milliseconds, {}};
    if (otherDialect >= 0)
        status.otherDialect = SourceType(otherDialect);
    QCOMPARE(status.text(), text);
}

QTEST_APPLESS_MAIN(TestSourceStatus)
#include "tst_sourcestatus.moc"
