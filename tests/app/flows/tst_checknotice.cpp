/*
 * Runs FrmMain's start-up version-notice check against the loopback TestServer answering for
 * notice.example, with message boxes recorded by FakeMessageBoxes. Each test builds a fresh window
 * through startWindow and waits for noticeCheckFinished. It then checks the recorded box, Label5's
 * text and the parsed version and address. The data rows cover how the notice page's title is
 * split at "---" and which titles give no message. Further tests cover a dead proxy, the order of
 * the two page requests while the window stays usable, and a window that is never painted.
 */
#include "app/windows/frmmain.h"
#include "fakemsgbox.h"
#include "testproxy.h"
#include "testserver.h"

#include "net/netpolicy.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Label5 is expected to show this when no other version is announced or the check finds nothing.
const QString kHint = u"提示：搜索资源 > 选择资源双击解析"_s;
// The message expected when the announced version is the window's own.
const QString kSame = u"全局搜索引擎配置载入成功，当前可用引擎数【4】"_s;

// Builds the expected notice message around the text taken from the page.
QString newer(const QString &text)
{
    return u"发现新的版本可以更新，"_s + text + u"\r\n下方将会出现更新按钮，点击后获取更新地址"_s;
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every event, paint included, go on to the widget; the filter only
        // counts.
        return false;
    }
};

} // namespace

// The version notice at the end of start-up, with the loopback server in the
// notice server's place.
class TestCheckNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void notice_data();
    void notice();
    void unreachableServer();
    void pagesAreFetchedInTurnWhileTheWindowWorks();
    void checkRunsWithoutAPaint();

private:
    void startWindow();

    TestServer m_server;
    QTemporaryDir m_dir;
    FakeMessageBoxes *m_boxes = nullptr;
    QPointer<FrmMain> m_window;
};

void TestCheckNotice::initTestCase()
{
    // The server listens once for the whole test case, and testproxy::through routes the program's
    // requests to it.
    QVERIFY(m_server.listen());
    QVERIFY(m_dir.isValid());
    testproxy::through(m_server);
}

void TestCheckNotice::init()
{
    m_server.clearResponses();
    m_server.clearRequests();
    // Each test starts with a plain answer for the first page. The check asks for that page before
    // the notice page.
    m_server.setResponse(u"notice.example"_s, "/yplay/index.php", TestResponse::html("<html>welcome</html>"));
    // A new recorder per test, so boxes from an earlier test never count.
    m_boxes = new FakeMessageBoxes;
}

void TestCheckNotice::cleanup()
{
    // m_window is a QPointer, so this deletes nothing when no window was made or it is already
    // gone.
    delete m_window.data();
    delete m_boxes;
    m_boxes = nullptr;
}

void TestCheckNotice::startWindow()
{
    m_window = new FrmMain(m_dir.path());
    m_window->load();
}

void TestCheckNotice::notice_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("message"); // empty: no message at all
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("label5");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");

    // The title's version matches the window's own, so only the same-version message is expected
    // and the link text is not shown.
    const QByteArray own = "<html><head><title>1.0.0118---http://dl.example/get</title></head>"
                           "<body><a>不会显示</a></body></html>";
    QTest::newRow("same version") << own << kSame << u"Morlavi"_s << false << kHint << u"1.0.0118"_s
                                  << u"http://dl.example/get"_s;

    const QByteArray other = "<title>1.0.0200---http://dl.example/v200.zip</title>"
                             "<a><p>修正了搜索</p><p>新增收藏夹</a>";
    // Expected text: the leading "<p>" is dropped and the inner "</p>" is kept, exactly as the row
    // states.
    QTest::newRow("another version") << other << newer(u"修正了搜索</p>新增收藏夹"_s) << u"系统提示"_s << true
                                     << u"[双击复制地址] 更新地址:http://dl.example/v200.zip"_s << u"1.0.0200"_s
                                     << u"http://dl.example/v200.zip"_s;
    // An older version is announced just like a newer one. Any version other than the window's own
    // gets the notice.
    QTest::newRow("older version") << QByteArray("<title>1.0.0001---http://a:8080/x</title><a>旧</a>") << newer(u"旧"_s)
                                   << u"系统提示"_s << true << u"[双击复制地址] 更新地址:http://a:8080/x"_s
                                   << u"1.0.0001"_s << u"http://a:8080/x"_s;
    // The version is not trimmed: "1.0.0118 " differs from the own version and so counts as
    // another one.
    QTest::newRow("own version with a trailing space")
        << QByteArray("<title>1.0.0118 ---u</title>") << newer(QString()) << u"系统提示"_s << true
        << u"[双击复制地址] 更新地址:u"_s << u"1.0.0118 "_s << u"u"_s;
    QTest::newRow("own version with a line break")
        << QByteArray("<title>1.0.0118\r\n---u</title>") << newer(QString()) << u"系统提示"_s << true
        << u"[双击复制地址] 更新地址:u"_s << u"1.0.0118\r\n"_s << u"u"_s;
    // Only the piece right after the first "---" is taken as the address; "second" is ignored.
    QTest::newRow("three pieces") << QByteArray("<title>2.0---first---second</title><a>x</a>") << newer(u"x"_s)
                                  << u"系统提示"_s << true << u"[双击复制地址] 更新地址:first"_s << u"2.0"_s
                                  << u"first"_s;
    // Without "---" the whole title is the version and the address is empty.
    QTest::newRow("version without an address")
        << QByteArray("<title>2.0</title><a>x</a>") << newer(u"x"_s) << u"系统提示"_s << true
        << u"[双击复制地址] 更新地址:"_s << u"2.0"_s << QString();
    // An empty version before the separator gives no message and leaves version and address empty.
    QTest::newRow("title begins with the separator")
        << QByteArray("<title>---http://dl.example/get</title><a>x</a>") << QString() << QString() << false << kHint
        << QString() << QString();
    QTest::newRow("empty title") << QByteArray("<title></title>") << QString() << QString() << false << kHint
                                 << QString() << QString();
    QTest::newRow("no title") << QByteArray("<html>down for maintenance</html>") << QString() << QString() << false
                              << kHint << QString() << QString();
    QTest::newRow("empty page") << QByteArray() << QString() << QString() << false << kHint << QString() << QString();
    // The explicit length keeps the NUL byte and everything after it. Each invalid byte is
    // expected to decode to one U+FFFD, so "\x80\x81" gives two and "\xc3" gives one.
    static constexpr char binary[] = "\xff\xfe\x00<title>\x80\x81---\xc3</title>";
    QTest::newRow("binary page") << QByteArray(binary, sizeof binary - 1) << newer(QString()) << u"系统提示"_s << true
                                 << u"[双击复制地址] 更新地址:\uFFFD"_s << u"\uFFFD\uFFFD"_s << u"\uFFFD"_s;
}

void TestCheckNotice::notice()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(bool, question);
    QFETCH(QString, label5);
    QFETCH(QString, version);
    QFETCH(QString, url);

    m_server.setResponse(u"notice.example"_s, "/yplay/1.html", TestResponse::html(page));
    startWindow();
    QSignalSpy finished(m_window.data(), &FrmMain::noticeCheckFinished);
    // Up to 10 s for the whole check, covering both page requests.
    QVERIFY(finished.wait(10000));

    if (message.isEmpty()) {
        QVERIFY(m_boxes->shown.isEmpty());
    } else {
        QCOMPARE(m_boxes->shown.size(), 1);
        const MsgBox::Request &box = m_boxes->shown.first();
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, title);
        QCOMPARE(box.icon, question ? MsgBox::Icon::Question : MsgBox::Icon::None);
        // The notice box always has only an Ok button, whatever the row.
        QCOMPARE(box.buttons, MsgBox::Buttons::Ok);
    }
    QCOMPARE(m_window->findChild<QLabel *>(u"Label5"_s)->text(), label5);
    QCOMPARE(m_window->noticeVersion(), version);
    QCOMPARE(m_window->noticeUrl(), url);
    QVERIFY(m_window->isVisible());
    // The check never leaves the search page.
    QVERIFY(!m_window->isDetailPageShown());
}

void TestCheckNotice::unreachableServer()
{
    // Nothing listens where the notice server should be.
    QTcpServer gone;
    // Takes a free loopback port and closes it at once, so the proxy set below points where
    // nothing listens.
    QVERIFY(gone.listen(QHostAddress::LocalHost));
    const QByteArray deadProxy = "http://127.0.0.1:" + QByteArray::number(gone.serverPort());
    gone.close();
    testproxy::at(deadProxy);

    startWindow();
    QSignalSpy finished(m_window.data(), &FrmMain::noticeCheckFinished);
    QVERIFY(finished.wait(10000));
    // The proxy is restored before any check, so a failed QVERIFY below cannot leave later tests
    // talking to the dead port.
    testproxy::through(m_server);

    QVERIFY(m_boxes->shown.isEmpty());
    QCOMPARE(m_window->findChild<QLabel *>(u"Label5"_s)->text(), kHint);
    QVERIFY(m_window->noticeVersion().isEmpty());
    QVERIFY(m_window->isVisible());
    // No request reached the test server while the proxy was dead.
    QVERIFY(m_server.requests().isEmpty());
}

// The first page is asked for first and the notice page only after it has
// ended; meanwhile the window is shown and answers clicks.
void TestCheckNotice::pagesAreFetchedInTurnWhileTheWindowWorks()
{
    // These limits last only while shortWaits lives. With them, the never-answered first page is
    // expected to end within the 10 s wait below.
    const net::ScopedLimits shortWaits = net::ScopedLimits::withSilence(1500);
    TestResponse silent;
    silent.neverAnswer = true;
    m_server.setResponse(u"notice.example"_s, "/yplay/index.php", silent);
    m_server.setResponse(u"notice.example"_s, "/yplay/1.html",
                         TestResponse::html("<title>1.0.0200---http://dl.example/new</title>"));

    startWindow();
    QSignalSpy finished(m_window.data(), &FrmMain::noticeCheckFinished);
    // Exactly one request, for the first page, is out; the notice page waits until that one has
    // ended.
    QTRY_COMPARE(m_server.requests().size(), 1);
    QVERIFY(m_window->isVisible());
    // Starting a search while the first page hangs shows that the window still reacts.
    QTest::mouseClick(m_window->findChild<QPushButton *>(u"Command2"_s), Qt::LeftButton);
    QVERIFY(m_window->isSearchProgressShown());
    QVERIFY(m_boxes->shown.isEmpty());
    // The check has not finished, because its first request is still pending.
    QCOMPARE(finished.size(), 0);

    QVERIFY(finished.wait(10000));
    // The search asked the engines meanwhile; the notice pages came in turn.
    QList<RecordedRequest> requests = m_server.requests();
    // Engine requests from the search are dropped, so only the two notice pages are left to check
    // in order.
    requests.removeIf([](const RecordedRequest &r) { return r.host != u"notice.example"_s; });
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).host, u"notice.example"_s);
    QCOMPARE(requests.at(0).path, QByteArray("/yplay/index.php"));
    QCOMPARE(requests.at(1).host, u"notice.example"_s);
    QCOMPARE(requests.at(1).path, QByteArray("/yplay/1.html"));
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_window->findChild<QLabel *>(u"Label5"_s)->text(), u"[双击复制地址] 更新地址:http://dl.example/new"_s);
}

// The check starts once the window has been painted; a window that is never
// painted checks the notice all the same.
void TestCheckNotice::checkRunsWithoutAPaint()
{
    m_server.setResponse(u"notice.example"_s, "/yplay/1.html",
                         TestResponse::html("<title>1.0.0200---http://dl.example/new</title>"));
    m_window = new FrmMain(m_dir.path());
    // With updates off, the window gets no paint events, so the check must start by another path.
    m_window->setUpdatesEnabled(false);
    PaintCounter counter;
    m_window->installEventFilter(&counter);
    // The spy is attached before load(), so a check that finishes quickly is not missed.
    QSignalSpy finished(m_window.data(), &FrmMain::noticeCheckFinished);
    m_window->load();
    QVERIFY(finished.wait(10000));
    QCOMPARE(counter.paints, 0);
    // Both pages were fetched: the first page and the notice page.
    QCOMPARE(m_server.requests().size(), 2);
    QCOMPARE(m_window->noticeVersion(), u"1.0.0200"_s);
}

QTEST_MAIN(TestCheckNotice)
#include "tst_checknotice.moc"
