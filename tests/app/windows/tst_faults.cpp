// The window against servers that misbehave: for search, opening a hit, the
// poster and the version notice, each fault ends in the result the program
// promises (rows or none, fields empty, no picture, no message), the window
// keeps handling its events meanwhile, and every connection is let go.
#include "app/widgets/picturebox.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "detail/posterfetch.h"
#include "fakemsgbox.h"
#include "net/netpolicy.h"
#include "samplesite.h"
#include "testproxy.h"
#include "testserver.h"
#include "windowfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Fault {
    Refused,        // nothing listens where the server should be
    NeverAnswers,   // the server accepts and reads, and says nothing
    Drip,           // one byte per second
    Reset,          // the connection is reset in the middle of the body
    Huge,           // 30 MB of filler in front of the page
    BadBytes,       // invalid UTF-8 and NUL bytes around every line
    RedirectLoop,   // the address redirects to itself
    RedirectToFile, // a redirect to a file: address holding the page
};

void addFaultRows()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("connection refused") << Fault::Refused;
    QTest::newRow("never answers") << Fault::NeverAnswers;
    QTest::newRow("drips one byte a second") << Fault::Drip;
    QTest::newRow("reset mid-body") << Fault::Reset;
    QTest::newRow("30 MB page") << Fault::Huge;
    QTest::newRow("invalid UTF-8 and NUL bytes") << Fault::BadBytes;
    QTest::newRow("redirect loop") << Fault::RedirectLoop;
    QTest::newRow("redirect to a file") << Fault::RedirectToFile;
}

// Faults after which the answer still holds the whole page.
bool pageArrives(Fault fault)
{
    return fault == Fault::Huge || fault == Fault::BadBytes;
}

// 30 MB of lines full of near misses of the markers the parsers look for,
// made once: huge, yet within the byte cap of a page and of a search answer.
const QByteArray &filler()
{
    static const QByteArray bytes = [] {
        const QByteArray line = u"<div class=\"filler\">填充<li><spa 更新时间</span></l <!--影片列表开始- "
                                "<title <a href <!--前yjyun- value <!--简介开始- kuyun</spa></div>\n"_s.toUtf8();
        QByteArray all;
        all.reserve(30 * 1024 * 1024 + line.size());
        while (all.size() < 30 * 1024 * 1024)
            all += line;
        return all;
    }();
    return bytes;
}

const QByteArray kGarbage("\xFF\x00\xC0\x80\xED\xA0\x80\xFE\x00", 9);

const QString kSynopsis = u"唐僧师徒四人西天取经，一路降妖除魔，历经九九八十一难。"_s;
const QString kHint = u"提示：搜索资源 > 选择资源双击解析"_s;
const QString kSameVersion = u"全局搜索引擎配置载入成功，当前可用引擎数【4】"_s;

// The play entries of engine 0's first hit.
QStringList engine0Entries(bool m3u8)
{
    QStringList entries;
    for (int e = 1; e <= 3; ++e) {
        entries << (m3u8 ? u"第0%1集$https://m3u8.zy0.example/1/%1/index.m3u8"_s.arg(e)
                         : u"第0%1集$https://v.zy0.example/share/1-%1"_s.arg(e));
    }
    return entries;
}

QStringList itemsOf(const PlayList *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->entry(i);
    return items;
}

// The search form, also when a redirect turned the post into a GET.
bool isSearch(const RecordedRequest &r)
{
    return r.path == "/index.php?m=vod-search";
}

bool isDetail(const RecordedRequest &r)
{
    return r.path.startsWith("/vod/detail/") || r.path.startsWith("/?m=vod-detail-id-");
}

bool isPoster(const RecordedRequest &r)
{
    return r.path.startsWith("/poster/");
}

bool isNotice(const RecordedRequest &r)
{
    return r.host == u"notice.example"_s;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaults : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void serverResets_data();
    void serverResets();

    void search_data() { addFaultRows(); }
    void search();
    void opening_data() { addFaultRows(); }
    void opening();
    void poster_data() { addFaultRows(); }
    void poster();
    void notice_data() { addFaultRows(); }
    void notice();

private:
    // The server's answer to `request` with `fault`; requests that `hit`
    // does not pick get their usual answer.
    void serveWith(Fault fault, std::function<bool(const RecordedRequest &)> hit);
    TestResponse faulty(Fault fault, const RecordedRequest &request);
    void useServer() { testproxy::through(m_server); }
    void refuseConnections() { testproxy::at(m_refused); }
    // A short time limit for the faults that only a limit ends.
    void shortenLimit(Fault fault);

    void search(const QString &keyword);
    void clickSearch(const QString &keyword);
    void openRow(int row);
    void verifyResponsiveWhile(const std::function<bool()> &pending);
    void verifyConnectionsClosed();
    void verifyFaultMet(Fault fault);
    qsizetype requestsFor(bool (*which)(const RecordedRequest &)) const;
    PosterFetch *posterFetch() const { return m_window->findChild<PosterFetch *>(); }

    TestServer m_server;
    QByteArray m_refused;
    QTemporaryDir m_files;
    QTimer m_tick;
    int m_ticks = 0;
    int m_faulted = 0; // answers given with the fault
    std::unique_ptr<net::ScopedLimits> m_shortLimits;
};

void TestFaults::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_files.isValid());
    QTcpServer gone;
    QVERIFY(gone.listen(QHostAddress::LocalHost));
    m_refused = "http://127.0.0.1:" + QByteArray::number(gone.serverPort());
    gone.close();
    m_tick.setInterval(5);
    connect(&m_tick, &QTimer::timeout, this, [this] { ++m_ticks; });
}

void TestFaults::init()
{
    useServer();
    m_server.clearResponses();
    m_server.setHandler(samplesite::sampleSiteAnswer);
    QVERIFY(makeFolder());
    QVERIFY(loadWindow());
    m_server.clearRequests();
    m_ticks = 0;
    m_tick.start();
}

void TestFaults::cleanup()
{
    m_tick.stop();
    closeWindow();
    m_shortLimits.reset();
    useServer();
    // Whatever the program still had open is let go with the window.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 10000);
}

void TestFaults::serveWith(Fault fault, std::function<bool(const RecordedRequest &)> hit)
{
    m_faulted = 0;
    m_server.setHandler([this, fault, hit](const RecordedRequest &request) {
        if (!hit(request))
            return samplesite::sampleSiteAnswer(request);
        ++m_faulted;
        return faulty(fault, request);
    });
}

// The fault was met: never for a refused connection, many times for a
// redirect loop, else once per page asked for.
void TestFaults::verifyFaultMet(Fault fault)
{
    if (fault == Fault::Refused)
        QCOMPARE(m_faulted, 0);
    else if (fault == Fault::RedirectLoop)
        QVERIFY2(m_faulted > 10, qPrintable(QString::number(m_faulted)));
    else
        QVERIFY(m_faulted >= 1);
}

TestResponse TestFaults::faulty(Fault fault, const RecordedRequest &request)
{
    TestResponse r = samplesite::sampleSiteAnswer(request);
    switch (fault) {
    case Fault::Refused:
        break;
    case Fault::NeverAnswers:
        r.neverAnswer = true;
        break;
    case Fault::Drip:
        r.dripMs = 1000;
        r.dripBytes = 1;
        break;
    case Fault::Reset:
        // The notice is cut before its title, every other page in its middle.
        r.closeAfter = isNotice(request) ? 10 : r.body.size() / 2;
        r.resetAfter = true;
        break;
    case Fault::Huge:
        r.body = filler() + r.body;
        break;
    case Fault::BadBytes:
        r.body.replace("\n", QByteArray("\n" + kGarbage));
        r.body = kGarbage + r.body + kGarbage;
        break;
    case Fault::RedirectLoop:
        r = TestResponse::redirect(request.target);
        break;
    case Fault::RedirectToFile: {
        // The file holds the very answer the server would have given: were
        // the redirect followed, the result would be the usual one.
        const QString path = m_files.filePath(u"answer-"_s + QString::number(m_server.requests().size()));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(r.body) != r.body.size())
            qFatal("cannot write %s", qPrintable(path));
        r = TestResponse::redirect(QUrl::fromLocalFile(path).toEncoded());
        break;
    }
    }
    return r;
}

void TestFaults::shortenLimit(Fault fault)
{
    if (fault == Fault::NeverAnswers || fault == Fault::Drip) {
        m_shortLimits.reset();
        m_shortLimits.reset(new net::ScopedLimits(net::ScopedLimits::withSilence(2500)));
    }
}

void TestFaults::clickSearch(const QString &keyword)
{
    child<QLineEdit>("Text1")->setText(keyword);
    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
    QVERIFY(m_window->isSearchProgressShown());
}

void TestFaults::search(const QString &keyword)
{
    clickSearch(keyword);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isSearchProgressShown(), 60000);
}

void TestFaults::openRow(int row)
{
    QTableView *view = child<QTableView>("ListView1");
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    // Opening shows the hit's title and keeps its record at once.
    QCOMPARE(m_window->currentRecord(), m_window->resultModel()->row(row).recordLine());
}

// While `pending` holds, the window's event loop keeps turning: a 5 ms timer
// keeps ticking and a key posted to the keyword box is typed.
void TestFaults::verifyResponsiveWhile(const std::function<bool()> &pending)
{
    QVERIFY(pending());
    QLineEdit *text1 = child<QLineEdit>("Text1");
    const QString before = text1->text();
    const int ticks = m_ticks;
    QCoreApplication::postEvent(text1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, u"z"_s));
    QCoreApplication::postEvent(text1, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, u"z"_s));
    QTRY_VERIFY(m_ticks >= ticks + 10);
    QCOMPARE(text1->text().size(), before.size() + 1);
    QVERIFY(text1->text().contains(u'z'));
    QVERIFY(pending());
    text1->setText(before);
}

void TestFaults::verifyConnectionsClosed()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 10000);
}

qsizetype TestFaults::requestsFor(bool (*which)(const RecordedRequest &)) const
{
    const QList<RecordedRequest> requests = m_server.requests();
    return std::count_if(requests.cbegin(), requests.cend(), which);
}

// The reset case really resets: the client reads ECONNRESET, where a plain
// cut ends the stream in order.
void TestFaults::serverResets_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("error");
    QTest::newRow("reset") << true << ECONNRESET;
    QTest::newRow("close") << false << 0;
}

void TestFaults::serverResets()
{
    QFETCH(bool, reset);
    QFETCH(int, error);
    TestResponse r = TestResponse::html(QByteArray(64 * 1024, 'x'));
    r.closeAfter = 1000;
    r.resetAfter = reset;
    m_server.setResponse("/cut", r);

    std::atomic<int> outcome{-1}; // errno of the read that ended the stream, 0 for its orderly end
    std::thread client([port = m_server.port(), &outcome] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        static constexpr char request[] = "GET /cut HTTP/1.1\r\nHost: x\r\n\r\n";
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::send(fd, request, sizeof request - 1, 0) != sizeof request - 1) {
            outcome = -2;
        } else {
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            }
            outcome = n == 0 ? 0 : errno;
        }
        ::close(fd);
    });
    const bool ended = QTest::qWaitFor([&] { return outcome != -1; }, 15000);
    client.join();
    QVERIFY(ended);
    QCOMPARE(outcome.load(), error);
}

// A search in which engine 1 misbehaves gives the other engines' rows, and
// engine 1's rows only when its whole page arrives. A refused connection
// fails all four.
void TestFaults::search()
{
    QFETCH(Fault, fault);
    auto engine1 = [](const RecordedRequest &r) { return isSearch(r) && r.host == u"zy1.example"_s; };
    serveWith(fault, engine1);
    shortenLimit(fault);
    if (fault == Fault::Refused)
        refuseConnections();

    clickSearch(u"西游记"_s);
    if (fault == Fault::NeverAnswers || fault == Fault::Drip)
        verifyResponsiveWhile([this] { return m_window->isSearchProgressShown(); });
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isSearchProgressShown(), 60000);
    useServer();

    ResultModel *model = m_window->resultModel();
    QList<int> engines;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString link = model->row(row).link;
        const int engine = link.mid(9, 1).toInt();
        QVERIFY2(link.startsWith(u"http://zy%1.example/"_s.arg(engine)), qPrintable(link));
        engines << engine;
    }
    if (fault == Fault::Refused)
        QCOMPARE(engines, QList<int>());
    else if (pageArrives(fault))
        QCOMPARE(engines, (QList<int>{0, 0, 1, 1, 2, 2, 3, 3}));
    else
        QCOMPARE(engines, (QList<int>{0, 0, 2, 2, 3, 3}));
    if (pageArrives(fault)) {
        QCOMPARE(model->row(2).name, u"西游记"_s);
        QCOMPARE(model->row(3).name, u"西游记之大圣归来"_s);
        QCOMPARE(model->row(3).category, u"动画片"_s);
    }
    verifyConnectionsClosed();
    verifyFaultMet(fault);

    if (fault == Fault::Drip) {
        // Within the usual limits the drip goes on until a newer search
        // replaces it; the newer one's rows alone are shown.
        m_shortLimits.reset();
        clickSearch(u"西游记"_s);
        QTRY_COMPARE(model->rowCount(), 6);
        verifyResponsiveWhile([this] { return m_window->isSearchProgressShown(); });
        useServer();
        m_server.setHandler(samplesite::sampleSiteAnswer);
        search(u"三国"_s);
        QCOMPARE(model->rowCount(), 4);
        for (int row = 0; row < 4; ++row)
            QVERIFY(model->row(row).name.startsWith(u"三国演义"_s));
        verifyConnectionsClosed();
        QTest::qWait(1500);
        QCOMPARE(model->rowCount(), 4);
    }
}

// Opening a hit whose page misbehaves still shows the detail page: with the
// page's fields when the whole page arrives, with the part that arrived when
// the connection breaks, and empty otherwise.
void TestFaults::opening()
{
    QFETCH(Fault, fault);
    search(u"西游记"_s);
    const ResultRow hit = m_window->resultModel()->row(0);
    serveWith(fault, isDetail);
    shortenLimit(fault);
    if (fault == Fault::Refused)
        refuseConnections();

    m_server.clearRequests();
    openRow(0);
    if (fault == Fault::NeverAnswers || fault == Fault::Drip)
        verifyResponsiveWhile([this] { return !m_window->isDetailPageShown(); });

    if (fault == Fault::Drip) {
        // A dripping page is still arriving, however slowly, until its total
        // time is up; opening another hit replaces it, and nothing of it ever
        // reaches the window.
        QTRY_COMPARE(requestsFor(isDetail), 1);
        verifyFaultMet(fault);
        useServer();
        m_server.setHandler(samplesite::sampleSiteAnswer);
        const ResultRow other = m_window->resultModel()->row(4);
        openRow(4);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 60000);
        verifyConnectionsClosed();
        QTest::qWait(1500);
        QCOMPARE(child<QLabel>("Label3")->text(), other.name);
        QCOMPARE(m_window->currentRecord(), other.recordLine());
        QCOMPARE(child<PlayList>("List1")->count(), 3);
        QVERIFY(child<PlayList>("List1")->entry(0).contains(u"zy2.example"_s));
        QCOMPARE(child<QPlainTextEdit>("Text2")->toPlainText(), kSynopsis);
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 60000);
    useServer();
    QCOMPARE(child<QLabel>("Label3")->text(), hit.name);
    QCOMPARE(m_window->currentRecord(), hit.recordLine());
    const QString synopsis = child<QPlainTextEdit>("Text2")->toPlainText();
    const QStringList list1 = itemsOf(child<PlayList>("List1"));
    const QStringList list2 = itemsOf(child<PlayList>("List2"));
    PictureBox *image1 = child<PictureBox>("Image1");
    if (pageArrives(fault)) {
        QCOMPARE(synopsis, kSynopsis);
        QCOMPARE(list1, engine0Entries(false));
        QCOMPARE(list2, engine0Entries(true));
        QTRY_VERIFY_WITH_TIMEOUT(image1->hasPicture(), 10000);
    } else if (fault == Fault::Reset) {
        // Whatever arrived before the reset: pieces of the page's own fields.
        QVERIFY(kSynopsis.startsWith(synopsis));
        QVERIFY(list1.size() <= 3 && list2.size() <= 3);
        for (qsizetype i = 0; i < list1.size(); ++i)
            QVERIFY2(engine0Entries(false).at(i).startsWith(list1.at(i)), qPrintable(list1.at(i)));
        for (qsizetype i = 0; i < list2.size(); ++i)
            QVERIFY2(engine0Entries(true).at(i).startsWith(list2.at(i)), qPrintable(list2.at(i)));
    } else {
        QCOMPARE(synopsis, QString());
        QCOMPARE(list1, QStringList());
        QCOMPARE(list2, QStringList());
        QTest::qWait(200);
        QVERIFY(!image1->hasPicture());
    }
    verifyConnectionsClosed();
    verifyFaultMet(fault);
}

// A poster that misbehaves leaves Image1 without a picture; the rest of the
// detail page is shown as usual.
void TestFaults::poster()
{
    QFETCH(Fault, fault);
    search(u"西游记"_s);
    serveWith(fault, isPoster);
    shortenLimit(fault);
    QMetaObject::Connection refuse;
    if (fault == Fault::Refused) {
        // The page comes; from then on nothing can be reached.
        refuse = connect(&m_server, &TestServer::requestReceived, this, [this](const RecordedRequest &r) {
            if (isDetail(r))
                refuseConnections();
        });
    }
    QSignalSpy fetched(posterFetch(), &PosterFetch::fetched);

    openRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 60000);
    QCOMPARE(child<QPlainTextEdit>("Text2")->toPlainText(), kSynopsis);
    QCOMPARE(itemsOf(child<PlayList>("List1")), engine0Entries(false));
    if (fault == Fault::NeverAnswers || fault == Fault::Drip)
        verifyResponsiveWhile([&fetched] { return fetched.isEmpty(); });
    QTRY_VERIFY_WITH_TIMEOUT(!fetched.isEmpty(), 60000);
    disconnect(refuse);
    useServer();
    QCOMPARE(fetched.size(), 1);
    QCOMPARE(fetched.at(0).at(0).toString(), u"http://zy0.example/poster/1.png"_s);
    // Bytes that are no picture come whole; every other fault brings none.
    if (fault != Fault::BadBytes)
        QCOMPARE(fetched.at(0).at(1).toByteArray(), QByteArray());
    QVERIFY(!child<PictureBox>("Image1")->hasPicture());
    verifyConnectionsClosed();
    verifyFaultMet(fault);

    if (fault == Fault::Drip) {
        // Within the usual limits the drip goes on until the next hit's
        // poster replaces it.
        m_shortLimits.reset();
        m_window->showSearchPage();
        fetched.clear();
        m_server.clearRequests();
        openRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor(isPoster), 1, 10000);
        verifyResponsiveWhile([&fetched] { return fetched.isEmpty(); });
        m_server.setHandler(samplesite::sampleSiteAnswer);
        m_window->showSearchPage();
        openRow(2);
        QTRY_VERIFY_WITH_TIMEOUT(child<PictureBox>("Image1")->hasPicture(), 60000);
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched.at(0).at(0).toString(), u"http://zy1.example/poster/101.gif"_s);
        verifyConnectionsClosed();
    }
}

// A notice server that misbehaves says nothing, unless its whole page
// arrives: then the notice is read as usual.
void TestFaults::notice()
{
    QFETCH(Fault, fault);
    serveWith(fault, isNotice);
    shortenLimit(fault);
    if (fault == Fault::Refused)
        refuseConnections();
    QSignalSpy finished(m_window.data(), &FrmMain::noticeCheckFinished);

    m_window->CheckNotice();
    if (fault == Fault::Drip) {
        // The first page drips on; a new check replaces the old one, which
        // never ends with a message of its own.
        verifyResponsiveWhile([&finished] { return finished.isEmpty(); });
        verifyFaultMet(fault);
        QTest::qWait(3000); // longer than the silence limit: every byte restarts it
        QVERIFY(finished.isEmpty());
        QVERIFY(m_boxes->shown.isEmpty());
        m_server.setHandler(samplesite::sampleSiteAnswer);
        m_window->CheckNotice();
        QVERIFY(finished.wait(10000));
        verifyConnectionsClosed();
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown.at(0).text, kSameVersion);

        // A window closed during a dripping check lets its connection go.
        serveWith(fault, isNotice);
        const qsizetype asked = requestsFor(isNotice);
        m_window->CheckNotice();
        QTRY_COMPARE(m_server.openConnections(), 1);
        // The drip is under way: the request has reached the server. (A
        // connection still being opened when its request is dropped may stay
        // in the one manager's pool, idle, as any kept-alive one.)
        QTRY_VERIFY(requestsFor(isNotice) > asked);
        delete m_window.data();
        verifyConnectionsClosed();
        QCOMPARE(m_boxes->shown.size(), 1);
        return;
    }
    if (fault == Fault::NeverAnswers)
        verifyResponsiveWhile([&finished] { return finished.isEmpty(); });
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
    useServer();
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
    if (pageArrives(fault)) {
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown.at(0).text, kSameVersion);
        QCOMPARE(m_boxes->shown.at(0).title, u"Morlavi"_s);
    } else {
        QVERIFY(m_boxes->shown.isEmpty());
    }
    QCOMPARE(child<QLabel>("Label5")->text(), kHint);
    QVERIFY(m_window->isVisible());
    verifyConnectionsClosed();
    verifyFaultMet(fault);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
