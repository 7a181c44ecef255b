// The main window's flows end to end, with the loopback server playing the
// four engines and the notice server: search, opening a hit, favourites,
// playlist export and copying.
#include "app/widgets/picturebox.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "app/windows/sourceswindow.h"
#include "fakemsgbox.h"
#include "net/netpolicy.h"
#include "net/network.h"
#include "samplesite.h"
#include "testproxy.h"
#include "testserver.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Drives the main window through the fixture's m_window, m_dir and m_boxes. Each test gets a fresh
// folder and window, and all network traffic goes to one loopback server.
class TestFlows : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchFillsListInEngineOrder();
    void newSearchReplacesRunningOne();
    void openingShowsDetailPage_data();
    void openingShowsDetailPage();
    void openingTwiceGivesSameEntries();
    void newerOpeningWins();
    void emptyLinkStaysOnSearchPage();
    void noSelectionOpensNothing();
    void favouritesAddAndShow();
    void favouritesWriteFailureIsReported();
    void favouritesEmpty();
    void playlistExport();
    void playlistFailureIsReported();
    void copyPlayEntries();
    void copyUpdateAddress();
    void oneAccessManager();

private:
    void search(const QString &keyword);
    void openRow(int row);
    QByteArray fileBytes(const QString &name) const;

    TestServer m_server;
};

void TestFlows::initTestCase()
{
    QVERIFY(m_server.listen());
    // All requests of the program go through the loopback server for the whole test case.
    testproxy::through(m_server);
}

void TestFlows::init()
{
    m_server.clearResponses();
    // The sample site answers every request unless a test installs its own handler.
    m_server.setHandler(samplesite::sampleSiteAnswer);
    // Requests are cleared before loadWindow, so the start-up notice requests of this test are
    // still recorded.
    m_server.clearRequests();
    QVERIFY(makeFolder());
    QVERIFY(loadWindow());
}

void TestFlows::cleanup()
{
    closeWindow();
}

void TestFlows::search(const QString &keyword)
{
    child<QLineEdit>("Text1")->setText(keyword);
    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
    // The search counts as finished once its progress indicator hides, after up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isSearchProgressShown(), 10000);
}

void TestFlows::openRow(int row)
{
    QTableView *view = child<QTableView>("ListView1");
    // The row is scrolled into view first; otherwise visualRect can lie outside the viewport and
    // the click would miss.
    view->scrollTo(view->model()->index(row, 0));
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    // The single click selects the row and the double click opens it. The failure message prints
    // the rect to show where the click landed.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    // Opening shows the hit's title at once.
    QVERIFY2(child<QLabel>("Label3")->text() == m_window->resultModel()->row(row).name,
             qPrintable(u"rect %1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
}

QByteArray TestFlows::fileBytes(const QString &name) const
{
    QFile file(m_dir->filePath(name));
    // "<missing>" never equals real file bytes, so a missing file fails the compare with a
    // readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestFlows::searchFillsListInEngineOrder()
{
    // Engine 2 answers first and engine 0 last: the list still ends grouped 0, 1, 2, 3.
    m_server.setHandler([](const RecordedRequest &request) {
        TestResponse r = samplesite::sampleSiteAnswer(request);
        if (request.host == u"zy0.example"_s)
            r.delayMs = 300;
        else if (request.host == u"zy1.example"_s)
            r.delayMs = 150;
        return r;
    });
    search(u"西游记"_s);
    ResultModel *model = m_window->resultModel();
    // Two hits per engine. Row/2 gives the engine, so rows 4 and 5 must link to zy2.
    QCOMPARE(model->rowCount(), 8);
    for (int row = 0; row < 8; ++row)
        QVERIFY(model->row(row).link.startsWith(u"http://zy%1.example/"_s.arg(row / 2)));
    QCOMPARE(model->row(0).name, u"西游记[HD]"_s);
    QCOMPARE(model->row(0).category, u"[国产剧]"_s);
    // The expected name is the title with its spaces removed.
    QCOMPARE(model->row(7).name, u"西游记 之 大圣归来"_s.remove(u' '));

    // Every engine got its form, with the keyword encoded once.
    const QList<RecordedRequest> posts = m_server.requests();
    int forms = 0;
    for (const RecordedRequest &r : posts) {
        if (r.method != "POST")
            continue;
        ++forms;
        // The body starts with the UTF-8 of 西游记 as %XX bytes. Encoding twice would show "%25"
        // instead.
        QVERIFY(r.body.startsWith("wd=%E8%A5%BF%E6%B8%B8%E8%AE%B0"));
    }
    QCOMPARE(forms, 4);
}

void TestFlows::newSearchReplacesRunningOne()
{
    m_server.setHandler([](const RecordedRequest &request) {
        TestResponse r = samplesite::sampleSiteAnswer(request);
        // The first keyword's encoded bytes start with "%E7%BA%A2", so only its answers are
        // delayed by 400 ms.
        if (request.body.startsWith("wd=%E7%BA%A2")) // the first keyword answers late
            r.delayMs = 400;
        return r;
    });
    child<QLineEdit>("Text1")->setText(u"红楼梦"_s);
    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
    auto posts = [this] {
        const QList<RecordedRequest> requests = m_server.requests();
        return std::count_if(requests.cbegin(), requests.cend(),
                             [](const RecordedRequest &r) { return r.method == "POST"; });
    };
    // All four forms of the first search must be out before the second search starts, so that the
    // first search really is running.
    QTRY_COMPARE(posts(), 4);
    search(u"三国"_s);
    // 600 ms is more than the 400 ms delay, so the late answers of the first search arrive within
    // this wait.
    QTest::qWait(600); // the first search's answers arrive now and are dropped
    ResultModel *model = m_window->resultModel();
    // Only the second search's four hits remain.
    QCOMPARE(model->rowCount(), 4);
    for (int row = 0; row < model->rowCount(); ++row)
        QVERIFY(model->row(row).name.startsWith(u"三国演义"_s));
}

void TestFlows::openingShowsDetailPage_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("firstEntry");
    QTest::addColumn<QString>("lastM3u8");
    // Row 0 is engine 0's first hit and row 6 is engine 3's first hit, two rows per engine.
    QTest::newRow("engine 0") << 0 << u"第01集$https://v.zy0.example/share/1-1"_s
                              << u"第03集$https://m3u8.zy0.example/1/3/index.m3u8"_s;
    QTest::newRow("engine 3") << 6 << u"第01集$https://v.zy3.example/share/301-1"_s
                              << u"第03集$https://m3u8.zy3.example/301/3/index.m3u8"_s;
}

void TestFlows::openingShowsDetailPage()
{
    QFETCH(int, row);
    QFETCH(QString, firstEntry);
    QFETCH(QString, lastM3u8);
    search(u"西游记"_s);
    // The row is copied before opening, so it can be compared after the page has changed.
    const ResultRow hit = m_window->resultModel()->row(row);
    openRow(row);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 10000);
    QCOMPARE(child<QLabel>("Label3")->text(), hit.name);
    QCOMPARE(m_window->currentRecord(), hit.recordLine());
    QCOMPARE(child<QPlainTextEdit>("Text2")->toPlainText(),
             u"唐僧师徒四人西天取经，一路降妖除魔，历经九九八十一难。"_s);
    // List1 holds the share entries and List2 the m3u8 entries, three of each.
    PlayList *list1 = child<PlayList>("List1");
    PlayList *list2 = child<PlayList>("List2");
    QCOMPARE(list1->count(), 3);
    QCOMPARE(list2->count(), 3);
    QCOMPARE(list1->entry(0), firstEntry);
    QCOMPARE(list2->entry(2), lastM3u8);
    // The poster (PNG for engine 0, GIF for engine 3) follows the page.
    QTRY_VERIFY_WITH_TIMEOUT(!child<PictureBox>("Image1")->picture().isNull(), 10000);

    // Back shows the search page with the list as it was.
    QTest::mouseClick(child<QPushButton>("Command4"), Qt::LeftButton);
    // Back leaves the result list untouched.
    QVERIFY(!m_window->isDetailPageShown());
    QCOMPARE(m_window->resultModel()->rowCount(), 8);
}

void TestFlows::openingTwiceGivesSameEntries()
{
    search(u"红楼梦"_s);
    for (int i = 0; i < 2; ++i) {
        // Each round starts from the search page. The same counts on the second opening show the
        // lists were replaced, not appended to.
        m_window->showSearchPage();
        openRow(2);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 10000);
        QCOMPARE(child<PlayList>("List1")->count(), 4);
        QCOMPARE(child<PlayList>("List2")->count(), 4);
    }
}

void TestFlows::newerOpeningWins()
{
    search(u"西游记"_s);
    // The handler is set after the search, so only the detail request for 1.html is slowed.
    m_server.setHandler([](const RecordedRequest &request) {
        TestResponse r = samplesite::sampleSiteAnswer(request);
        if (request.path.endsWith("/1.html")) // engine 0's first hit answers late
            r.delayMs = 500;
        return r;
    });
    openRow(0);
    // The slow request must already be out before the second opening, so its answer is still
    // pending.
    QTRY_COMPARE(m_server.requests().constLast().path, QByteArray("/vod/detail/1.html"));
    openRow(3); // engine 1's second hit
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 10000);
    // 700 ms is more than the 500 ms delay, so the older answer arrives and must be ignored.
    QTest::qWait(700);
    QCOMPARE(child<QLabel>("Label3")->text(), m_window->resultModel()->row(3).name);
    PlayList *list1 = child<PlayList>("List1");
    // Row 3's page is expected to have one entry.
    QCOMPARE(list1->count(), 1);
    QCOMPARE(list1->entry(0), u"HD高清$https://v.zy1.example/share/102-1"_s);
}

void TestFlows::emptyLinkStaysOnSearchPage()
{
    QFile file(m_dir->filePath(u"histoy.dat"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A favourite line whose link field is empty, in the form name--category--date--link.
    file.write(u"没有链接--[类别]--2026-12-01--\r\n"_s.toUtf8());
    file.close();
    // A stale entry that opening the hit must clear.
    child<PlayList>("List1")->addItem(u"old$entry"_s);
    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    QCOMPARE(m_window->resultModel()->rowCount(), 1);
    const int before = int(m_server.requests().size());
    openRow(0);
    QCOMPARE(child<QLabel>("Label3")->text(), u"没有链接"_s);
    QCOMPARE(m_window->currentRecord(), u"没有链接--[类别]--2026-12-01--"_s);
    QCOMPARE(child<PlayList>("List1")->count(), 0);
    // Gives any request or page switch time to happen before checking that none did.
    QTest::qWait(100);
    QVERIFY(!m_window->isDetailPageShown());
    QCOMPARE(m_server.requests().size(), before);
}

void TestFlows::noSelectionOpensNothing()
{
    child<PlayList>("List2")->addItem(u"old$entry"_s);
    // -1 means no selected row. Opening is expected to clear List2, reset Label3 to its "标题" text
    // and forget the record.
    m_window->openHit(-1);
    QCOMPARE(child<PlayList>("List2")->count(), 0);
    QCOMPARE(child<QLabel>("Label3")->text(), u"标题"_s);
    QVERIFY(m_window->currentRecord().isEmpty());
    QVERIFY(!m_window->isDetailPageShown());
}

void TestFlows::favouritesAddAndShow()
{
    QPushButton *add = child<QPushButton>("Command1_0");
    // Nothing opened yet: nothing is kept and nothing is said.
    add->click();
    QVERIFY(m_boxes->shown.isEmpty());
    QVERIFY(!QFile::exists(m_dir->filePath(u"histoy.dat"_s)));

    search(u"流浪"_s);
    openRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 10000);
    add->click();
    // The favourites file holds the record line followed by CR LF, in UTF-8.
    const QByteArray line = m_window->currentRecord().toUtf8() + "\r\n";
    QCOMPARE(fileBytes(u"histoy.dat"_s), line);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).text, u"您的影片已成功收录到了收藏夹中。"_s);
    QCOMPARE(m_boxes->shown.at(0).title, u"系统提示"_s);
    QCOMPARE(m_boxes->shown.at(0).icon, MsgBox::Icon::Question);
    // The same record is not appended a second time.
    add->click(); // the same hit again: nothing written, nothing said
    QCOMPARE(fileBytes(u"histoy.dat"_s), line);
    QCOMPARE(m_boxes->shown.size(), 1);

    m_window->showSearchPage();
    openRow(3);
    // The title is shown at once and the page follows, so both are waited for.
    QTRY_COMPARE(child<QLabel>("Label3")->text(), m_window->resultModel()->row(3).name);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 10000);
    add->click();
    const ResultRow second = m_window->resultModel()->row(3);

    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    ResultModel *model = m_window->resultModel();
    QCOMPARE(model->rowCount(), 2);
    // Favourites show in file order, so the second one added is row 1.
    QCOMPARE(model->row(1), second);
    QCOMPARE(model->row(0).link, u"http://zy0.example/vod/detail/5.html"_s);
}

void TestFlows::favouritesWriteFailureIsReported()
{
    // A folder named like the favourites file makes the write fail. The writer refuses a folder in
    // the file's place and names the file in its reason.
    QVERIFY(QDir(m_dir->path()).mkdir(u"histoy.dat"_s));
    search(u"流浪"_s);
    openRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 10000);
    child<QPushButton>("Command1_0")->click();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).icon, MsgBox::Icon::Warning);
    QCOMPARE(m_boxes->shown.at(0).title, u"系统提示"_s);
    QVERIFY(m_boxes->shown.at(0).text.contains(u"histoy.dat"_s));
    QVERIFY(!m_boxes->shown.at(0).text.contains(u"成功"_s));
}

void TestFlows::favouritesEmpty()
{
    search(u"流浪"_s);
    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).text, u"您的收藏夹是空的!"_s);
    // The empty-favourites message leaves the current result list as it was.
    QCOMPARE(m_window->resultModel()->rowCount(), 4); // the list stays as it was
}

void TestFlows::playlistExport()
{
    search(u"西游记"_s);
    openRow(2);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 10000);
    const QString title = child<QLabel>("Label3")->text();
    QPushButton *write = child<QPushButton>("Command1_1");

    // The first click is answered No, so no playlist file may appear.
    m_boxes->answers = {MsgBox::Answer::No};
    write->click();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).text, u"生成的播放列表仅适用于[Potplayer]播放器，是否继续?"_s);
    QCOMPARE(m_boxes->shown.at(0).title, u"提示"_s);
    QCOMPARE(m_boxes->shown.at(0).buttons, MsgBox::Buttons::YesNo);
    QVERIFY(QDir(m_dir->filePath(u"List"_s)).isEmpty());

    // With the presets used up, the question is answered Yes. Together with the success message
    // this makes three boxes in all.
    write->click();
    QCOMPARE(m_boxes->shown.size(), 3);
    QCOMPARE(m_boxes->shown.at(2).text, u"播放列表生成成功，已保存在当前目录的[List]文件夹里。"_s);
    // The expected playlist: a header, then file, title and played lines for each List2 entry, and
    // a final empty line.
    const QByteArray expected = "DAUMPLAYLIST\r\ntopindex=0\r\n"
                                "1*file*https://m3u8.zy1.example/101/1/index.m3u8\r\n1*title*"
                                + u"第01集"_s.toUtf8()
                                + "\r\n1*played*0\r\n"
                                  "2*file*https://m3u8.zy1.example/101/2/index.m3u8\r\n2*title*"
                                + u"第02集"_s.toUtf8()
                                + "\r\n2*played*0\r\n"
                                  "3*file*https://m3u8.zy1.example/101/3/index.m3u8\r\n3*title*"
                                + u"第03集"_s.toUtf8()
                                + "\r\n3*played*0\r\n"
                                  "\r\n";
    // The file is named after the opened hit's title in the List folder.
    QCOMPARE(fileBytes(u"List/"_s + title + u".dpl"_s), expected);
}

void TestFlows::playlistFailureIsReported()
{
    search(u"流浪"_s);
    openRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 10000);
    // Removing the List folder makes the export's write fail.
    QVERIFY(QDir(m_dir->filePath(u"List"_s)).removeRecursively());
    child<QPushButton>("Command1_1")->click();
    // Box 0 is the question, answered Yes by default, and box 1 is the failure warning.
    QCOMPARE(m_boxes->shown.size(), 2);
    QCOMPARE(m_boxes->shown.at(1).icon, MsgBox::Icon::Warning);
    QVERIFY(m_boxes->shown.at(1).text.contains(u"List"_s));
    QVERIFY(!m_boxes->shown.at(1).text.contains(u"成功"_s));
}

void TestFlows::copyPlayEntries()
{
    PlayList *list1 = child<PlayList>("List1");
    PlayList *list2 = child<PlayList>("List2");
    QLineEdit *text3 = child<QLineEdit>("Text3");
    QCOMPARE(text3->text(), u"Text3"_s);
    // The rows test the cases for "$": a normal entry, one without "$", one with two "$" and one
    // ending in "$".
    list1->addItems({u"第01集$https://a/1"_s, u"no dollar"_s, u"a$b$c"_s, u"ends$"_s});
    list2->addItem(u"HD$https://m/1.m3u8"_s);
    m_window->showDetailPage();

    // Click selects and double-click copies, just as openRow does for the result list.
    auto doubleClick = [](PlayList *list, int row) {
        const QPoint at = list->visualRect(list->indexOf(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(list1, 0);
    QCOMPARE(text3->text(), u"https://a/1"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"https://a/1"_s);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).text, u"复制成功"_s);
    QCOMPARE(m_boxes->shown.at(0).title, u"提示"_s);

    doubleClick(list1, 1); // no "$": nothing copied, nothing said
    QCOMPARE(text3->text(), u"https://a/1"_s);
    QCOMPARE(m_boxes->shown.size(), 1);

    doubleClick(list1, 2);
    // Only the text between the first "$" and the next one is copied.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"b"_s);
    doubleClick(list1, 3);
    // A "$" at the end copies an empty address, and that copy is still reported.
    QCOMPARE(text3->text(), QString());
    QCOMPARE(m_boxes->shown.size(), 3);

    doubleClick(list2, 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"https://m/1.m3u8"_s);
    QCOMPARE(text3->text(), u"https://m/1.m3u8"_s);
}

void TestFlows::copyUpdateAddress()
{
    QLabel *label5 = child<QLabel>("Label5");
    QGuiApplication::clipboard()->setText(u"before"_s);
    // Before a newer version is announced there is no address, so the clipboard and Text3 stay as
    // they were.
    QTest::mouseDClick(label5, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
    QCOMPARE(child<QLineEdit>("Text3")->text(), u"Text3"_s);

    // A newer version announced by the notice server.
    m_server.setHandler([](const RecordedRequest &request) {
        if (request.path == "/yplay/1.html")
            return TestResponse::html("<title>1.0.0200---http://dl.example:8080/m.zip</title><a>new</a>");
        return samplesite::sampleSiteAnswer(request);
    });
    QSignalSpy notice(m_window.data(), &FrmMain::noticeCheckFinished);
    // The check is run again by hand, now answered with a newer version.
    m_window->CheckNotice();
    QVERIFY(notice.wait(10000));
    QTest::mouseDClick(label5, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"http://dl.example:8080/m.zip"_s);
    QCOMPARE(child<QLineEdit>("Text3")->text(), u"http://dl.example:8080/m.zip"_s);
}

// Whatever the window has fetched (the notice check at start, a search, an
// opening with its poster, a check of the sources), the process holds one
// access manager.
void TestFlows::oneAccessManager()
{
    search(u"西游记"_s);
    openRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!child<PictureBox>("Image1")->picture().isNull(), 10000);
    m_window->showSearchPage();
    QTest::mouseClick(child<QPushButton>("sourcesButton"), Qt::LeftButton);
    auto *sourcesWindow = m_window->findChild<SourcesWindow *>();
    QVERIFY(sourcesWindow);
    QSignalSpy checked(sourcesWindow, &SourcesWindow::checkFinished);
    QTest::mouseClick(sourcesWindow->findChild<QPushButton *>(u"checkSourcesButton"_s), Qt::LeftButton);
    // Checking the sources asks every engine, so it gets a longer wait.
    QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 20000);

    // Searches the application object's children and every top-level window's children, where
    // access managers can be parented.
    QList<QNetworkAccessManager *> found = qApp->findChildren<QNetworkAccessManager *>();
    for (QWidget *window : QApplication::topLevelWidgets())
        found += window->findChildren<QNetworkAccessManager *>();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first(), net::Network::shared()->manager());
    // Besides the parented ones found above, the live count shows no other manager exists
    // anywhere.
    QCOMPARE(net::liveManagers(), 1);
}

QTEST_MAIN(TestFlows)
#include "tst_flows.moc"
