/*
 * Tests NoticeCheck, which asks notice.example for /yplay/index.php, then for /yplay/1.html, and
 * emits finished once with the Notice parsed from the second page. The loopback server stands in
 * for notice.example through the test proxy, and init() gives every test a plain welcome page for
 * the first request. The tests cover what different bodies report, the order of the two requests,
 * a server that resets both connections, cancel(), and a second start() before the first one ends.
 */
#include "net/noticecheck.h"
#include "testproxy.h"
#include "testserver.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Lets Notice be a QTest data column and be read back from a spy with value<Notice>().
Q_DECLARE_METATYPE(Notice)

// The version notice check on its own, with the loopback server in the notice
// server's place: no window involved.
class TestNoticeCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void reports_data();
    void reports();
    void pagesInTurn();
    void unreachableServer();
    void cancelledCheckSaysNothing();
    void restartDropsTheOlderCheck();

private:
    // The Notice carried by the first finished emission.
    static Notice noticeOf(const QSignalSpy &spy) { return spy.first().first().value<Notice>(); }

    TestServer m_server;
};

void TestNoticeCheck::initTestCase()
{
    QVERIFY(m_server.listen());
    testproxy::through(m_server);
}

void TestNoticeCheck::init()
{
    m_server.clearResponses();
    m_server.clearRequests();
    // Every test gets an answer for the first request, so only the second page varies between
    // rows.
    m_server.setResponse(u"notice.example"_s, "/yplay/index.php", TestResponse::html("<html>welcome</html>"));
}

void TestNoticeCheck::reports_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<Notice>("expected");

    QTest::newRow("a notice") << QByteArray("<title>1.0.0200---http://dl.example/v200.zip</title>"
                                            "<a><p>修正了搜索</p><p>新增收藏夹</a>")
                              << 200
                              << Notice{u"1.0.0200"_s, u"http://dl.example/v200.zip"_s, u"修正了搜索</p>新增收藏夹"_s};
    // A UTF-8 byte-order mark before the markup does not end up in the version.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<title>1.0.0118---u</title>") << 200
                                     << Notice{u"1.0.0118"_s, u"u"_s, QString()};
    // A page without a title, or an empty page, yields a default Notice.
    QTest::newRow("no title") << QByteArray("<html>nothing</html>") << 200 << Notice{};
    QTest::newRow("empty") << QByteArray() << 200 << Notice{};
}

void TestNoticeCheck::reports()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(Notice, expected);
    m_server.setResponse(u"notice.example"_s, "/yplay/1.html", TestResponse::html(body, status));

    NoticeCheck check;
    QSignalSpy finished(&check, &NoticeCheck::finished);
    check.start();
    // isRunning() is true right after start() and false once finished has come.
    QVERIFY(check.isRunning());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(noticeOf(finished), expected);
    QVERIFY(!check.isRunning());
}

// The notice page is asked for only once the first page has ended.
void TestNoticeCheck::pagesInTurn()
{
    TestResponse slow = TestResponse::html("<html>welcome</html>");
    // The first answer is held for 300 ms, during which only one request reaches the server.
    slow.delayMs = 300;
    m_server.setResponse(u"notice.example"_s, "/yplay/index.php", slow);
    m_server.setResponse(u"notice.example"_s, "/yplay/1.html", TestResponse::html("<title>2---u</title>"));
    NoticeCheck check;
    QSignalSpy finished(&check, &NoticeCheck::finished);
    check.start();
    QTRY_COMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.requests().at(0).path, QByteArray("/yplay/index.php"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_server.requests().size(), 2);
    QCOMPARE(m_server.requests().at(1).host, u"notice.example"_s);
    QCOMPARE(m_server.requests().at(1).path, QByteArray("/yplay/1.html"));
    QCOMPARE(noticeOf(finished).version, u"2"_s);
}

// Both pages break off before a byte arrives: nothing is announced.
void TestNoticeCheck::unreachableServer()
{
    TestResponse reset = TestResponse::html("<title>2---u</title>");
    reset.closeAfter = 0;
    reset.resetAfter = true;
    m_server.setResponse(u"notice.example"_s, "/yplay/index.php", reset);
    // Both paths get the same reset response, so the second request fails too, and the check must
    // still end with finished.
    m_server.setResponse(u"notice.example"_s, "/yplay/1.html", reset);
    NoticeCheck check;
    QSignalSpy finished(&check, &NoticeCheck::finished);
    check.start();
    QVERIFY(finished.wait(10000));
    QCOMPARE(noticeOf(finished), Notice{});
}

void TestNoticeCheck::cancelledCheckSaysNothing()
{
    m_server.setResponse(u"notice.example"_s, "/yplay/1.html", TestResponse::html("<title>2---u</title>"));
    NoticeCheck check;
    QSignalSpy finished(&check, &NoticeCheck::finished);
    check.start();
    // cancel() is called only once a request is under way, so it meets a running check.
    QTRY_VERIFY(!m_server.requests().isEmpty());
    check.cancel();
    QVERIFY(!check.isRunning());
    // No finished may come within 500 ms after cancel().
    QVERIFY(!finished.wait(500));
}

void TestNoticeCheck::restartDropsTheOlderCheck()
{
    m_server.setResponse(u"notice.example"_s, "/yplay/1.html", TestResponse::html("<title>2---u</title>"));
    NoticeCheck check;
    QSignalSpy finished(&check, &NoticeCheck::finished);
    check.start();
    // The second start() comes before the first check has any answer; one finished arrives, and no
    // other comes in the next 500 ms.
    check.start();
    QVERIFY(finished.wait(10000));
    QVERIFY(!finished.wait(500));
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(TestNoticeCheck)
#include "tst_noticecheck.moc"
