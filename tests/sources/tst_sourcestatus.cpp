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
    QTest::addColumn<QString>("text");

    QTest::newRow("answered") << int(SourceState::Answered) << 12 << 345 << u"12 个结果，345 ms"_s;
    QTest::newRow("answered without hits") << int(SourceState::Answered) << 0 << 7 << u"0 个结果，7 ms"_s;
    QTest::newRow("timed out") << int(SourceState::TimedOut) << 0 << 30000 << u"超时"_s;
    QTest::newRow("refused") << int(SourceState::Refused) << 0 << 3 << u"拒绝"_s;
    QTest::newRow("not an api answer") << int(SourceState::NotApiAnswer) << 0 << 80 << u"不是 API 应答"_s;
    QTest::newRow("waiting") << int(SourceState::Waiting) << 0 << 0 << u"等待中"_s;
}

void TestSourceStatus::text()
{
    QFETCH(int, state);
    QFETCH(int, hits);
    QFETCH(int, milliseconds);
    QFETCH(QString, text);
    QCOMPARE((SourceStatus{SourceState(state), hits, milliseconds}.text()), text);
}

QTEST_APPLESS_MAIN(TestSourceStatus)
#include "tst_sourcestatus.moc"
