/*
 * Drives SourceCheck against a local TestServer that testproxy sends requests to. The handlers
 * hold every response open until releaseHeld, so a test can count how many requests the check
 * keeps in flight at once. One test checks the cap of 64 open requests, that only enabled sources
 * are asked, and that each is reported once by its list index. The other test checks that cancel
 * closes the requests in flight and never sends the ones still waiting.
 */
#include "sources/sourcecheck.h"
#include "testproxy.h"
#include "testserver.h"

#include <QMap>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace sources;

// The check of a list against the loopback server.
class TestSourceCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        testproxy::through(m_server);
    }

    // No connection may stay open after a test, so the next test starts with an idle server.
    void cleanup() { QTRY_COMPARE(m_server.openConnections(), 0); }

    // A long list keeps at most 64 requests open at once; every enabled
    // source is asked once and reported once, by its place in the list.
    void manySourcesWaitTheirTurn()
    {
        constexpr int kSources = 150;
        constexpr int kLimit = 64;
        m_server.setHandler([](const RecordedRequest &request) {
            TestResponse response = request.host.startsWith(u"dead"_s)
                                        ? TestResponse::html("<html>not an answer</html>")
                                        : TestResponse::html(R"({"code":1,"list":[{"vod_id":1,"vod_name":"x"}]})");
            // Held responses wait for releaseHeld, so requests pile up and the peak number in
            // flight can be measured.
            response.held = true;
            return response;
        });
        int mostOpen = 0;
        connect(&m_server, &TestServer::requestReceived, this,
                [this, &mostOpen] { mostOpen = qMax(mostOpen, m_server.heldCount() + 1); });

        QList<Source> list;
        for (int i = 0; i < kSources; ++i) {
            // Indices 3, 13, 23 and so on use dead hosts, and indices 7, 57 and 107 are disabled;
            // none of the disabled ones is a dead host, which is why 150 - 3 = 147 requests and
            // reports are expected.
            const QString host = (i % 10 == 3 ? u"dead%1.example"_s : u"s%1.example"_s).arg(i);
            list.append({u"s%1"_s.arg(i), host, SourceType::Json, 0, u"http://"_s + host + u"/api.php/provide/vod/"_s,
                         i % 50 != 7});
        }
        SourceCheck check;
        QMap<int, SourceState> states;
        int reports = 0;
        connect(&check, &SourceCheck::checked, this, [&](int index, const SourceStatus &status) {
            states.insert(index, status.state);
            ++reports;
        });
        QSignalSpy finished(&check, &SourceCheck::finished);
        check.start(list);

        // The first batch must reach exactly the cap before anything is released.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), kLimit, 20'000);
        // Each release lets held answers through so waiting sources get their turn, and the loop
        // repeats until finished fires.
        while (finished.isEmpty()) {
            m_server.releaseHeld();
            QTRY_VERIFY_WITH_TIMEOUT(m_server.heldCount() > 0 || !finished.isEmpty(), 20'000);
        }
        // Drops the connection whose lambda captures the local mostOpen before that variable goes
        // out of scope.
        m_server.disconnect(this);
        QCOMPARE(mostOpen, kLimit);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reports, kSources - 3);
        QCOMPARE(int(m_server.requests().size()), kSources - 3);
        for (int i = 0; i < kSources; ++i) {
            if (i % 50 == 7)
                QVERIFY(!states.contains(i));
            else
                QCOMPARE(states.value(i), i % 10 == 3 ? SourceState::NotApiAnswer : SourceState::Answered);
        }
        QVERIFY(!check.isRunning());
    }

    // Cancelled while sources still wait: none of them is asked any more.
    void cancelDropsTheWaiting()
    {
        m_server.setHandler([](const RecordedRequest &) {
            TestResponse response = TestResponse::html("{}");
            response.held = true;
            return response;
        });
        m_server.clearRequests();
        QList<Source> list;
        for (int i = 0; i < 100; ++i)
            list.append({u"c%1"_s.arg(i), QString(), SourceType::Json, 0,
                         u"http://c%1.example/api.php/provide/vod/"_s.arg(i), true});
        SourceCheck check;
        QSignalSpy checked(&check, &SourceCheck::checked);
        check.start(list);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 64, 20'000);
        // 64 requests are in flight and 36 are still waiting when the check is cancelled.
        check.cancel();
        QTRY_COMPARE(m_server.heldCount(), 0); // the requests sent are closed
        m_server.releaseHeld();
        // Only the 64 requests sent before cancel reach the server, and releasing the held answers
        // afterwards must not produce any checked report.
        QCOMPARE(int(m_server.requests().size()), 64);
        QVERIFY(checked.isEmpty());
        QVERIFY(!check.isRunning());
    }

private:
    TestServer m_server;
};

QTEST_GUILESS_MAIN(TestSourceCheck)
#include "tst_sourcecheck.moc"
