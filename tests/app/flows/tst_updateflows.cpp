// The favourites' update check in the window: the button while the
// favourites are listed, the progress, the flagged rows and their clearing.
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "fakemsgbox.h"
#include "samplesite.h"
#include "testproxy.h"
#include "testserver.h"
#include "windowfixture.h"

#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSeries = u"http://zy0.example/vod/detail/1.html"_s;
const QString kFilm = u"http://zy0.example/vod/detail/2.html"_s;

// An engine-0 page whose player list holds `episodes` entries.
QByteArray pageOf(int episodes)
{
    // Builds the page in pieces: each episode i adds one input element whose value is "第i集$"
    // followed by an address ending in i.m3u8, all placed between the two marker comments. For
    // example, pageOf(2) holds entries for 1.m3u8 and 2.m3u8. Going from 10 to 11 episodes adds
    // exactly one entry, and flagsAndClears expects that entry to be named in the tooltip as 第11集.
    QByteArray page("<html><body><!--简介开始-->简介<!--简介结束--><!--前yjm3u8-->");
    for (int i = 1; i <= episodes; ++i)
        page += QByteArray("<input value=\"第") + QByteArray::number(i) + QByteArray("集$http://cdn.example/")
                + QByteArray::number(i) + QByteArray(".m3u8\">");
    page += "<!--后yjm3u8--></body></html>";
    return page;
}

} // namespace

class TestUpdateFlows : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void buttonWithTheFavourites();
    void flagsAndClears();

private:
    void serve(const QString &link, int episodes)
    {
        // The answer is registered under the link's path alone, so serving the same link again
        // replaces the earlier page. This is how flagsAndClears makes the series grow from 10 to
        // 11 episodes between two checks.
        m_server.setResponse(u"zy0.example"_s, QUrl(link).path().toUtf8(), TestResponse::html(pageOf(episodes)));
    }
    void checkAll(const QString &progress)
    {
        // Clicks the button, then waits up to 20 s for the progress label to show exactly the
        // expected text, and then for the button to be enabled again. The next step therefore
        // starts only after the whole check has finished.
        QTest::mouseClick(child<QPushButton>("checkUpdatesButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("updateCheckProgress")->text(), progress, 20000);
        QTRY_VERIFY(child<QPushButton>("checkUpdatesButton")->isEnabled());
    }
    bool isBold(int row) const
    {
        const ResultModel *model = m_window->resultModel();
        // A row counts as flagged when the first column's font is bold.
        return model->data(model->index(row, 0), Qt::FontRole).value<QFont>().bold();
    }
    QByteArray favourites() const
    {
        // Reads the raw bytes, or gives an empty array if the file is missing. Comparing the
        // result with the copy taken at the start shows that a check never rewrote the favourites.
        QFile file(m_dir->filePath(u"histoy.dat"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TestServer m_server;
};

void TestUpdateFlows::initTestCase()
{
    // Started once for the whole class. Routing through the proxy sends the window's requests for
    // zy0.example to this server.
    QVERIFY(m_server.listen());
    testproxy::through(m_server);
}

void TestUpdateFlows::init()
{
    // Order matters: the default handler is set and the favourites file is written before
    // loadWindow, so the window reads both entries at start. Each line holds fields joined by "--"
    // and ends in CRLF, with kSeries first, so the series is row 0 and the film row 1.
    m_server.clearResponses();
    m_server.setHandler(samplesite::sampleSiteAnswer);
    QVERIFY(makeFolder());
    QFile file(m_dir->filePath(u"histoy.dat"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((u"西游记--国产剧--2026-12-01--"_s + kSeries + u"\r\n红楼梦--国产剧--2026-12-02--"_s + kFilm + u"\r\n"_s)
                   .toUtf8());
    file.close();
    serve(kSeries, 10);
    serve(kFilm, 1);
    QVERIFY(loadWindow());
}

void TestUpdateFlows::cleanup()
{
    closeWindow();
}

void TestUpdateFlows::buttonWithTheFavourites()
{
    auto *button = child<QPushButton>("checkUpdatesButton");
    QVERIFY(button);
    QCOMPARE(button->text(), u"检查更新"_s);
    // The button stays hidden until Command3 lists the favourites. A search through Command2 hides
    // it again, together with the progress label.
    QVERIFY(button->isHidden());
    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    QVERIFY(!button->isHidden());
    QCOMPARE(m_window->resultModel()->rowCount(), 2);
    child<QLineEdit>("Text1")->setText(u"西游记"_s);
    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
    QVERIFY(button->isHidden());
    QVERIFY(child<QLabel>("updateCheckProgress")->isHidden());
}

void TestUpdateFlows::flagsAndClears()
{
    const QByteArray kept = favourites();
    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    // The first check records only.
    checkAll(u"检查更新 2/2，0 个有更新"_s);
    QVERIFY(!isBold(0));
    QVERIFY(!isBold(1));
    QVERIFY(QFile::exists(m_dir->filePath(u"favourites-state.json"_s)));

    // Only the series grows, from 10 to 11 episodes, so only row 0 turns bold and its tooltip
    // names the new episode. The favourites file itself is unchanged, because the flag lives in
    // the separate state file.
    serve(kSeries, 11);
    checkAll(u"检查更新 2/2，1 个有更新"_s);
    QVERIFY(isBold(0));
    QVERIFY(!isBold(1));
    const ResultModel *model = m_window->resultModel();
    QCOMPARE(model->data(model->index(0, 0), Qt::ToolTipRole).toString(), u"有更新：第11集"_s);
    QCOMPARE(favourites(), kept);

    // A restart keeps the flag.
    delete m_window.data();
    // The window is rebuilt from the same folder, so the bold row must come from the saved state.
    // The start's notice is cleared so that the final isEmpty check covers only what happens
    // afterwards.
    m_window = loadedWindow(m_dir->path());
    QVERIFY(m_window);
    m_boxes->shown.clear(); // the notice of the start
    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    QVERIFY(isBold(0));

    // Opening the hit clears it, for good.
    QTableView *view = child<QTableView>("ListView1");
    const QRect rect = view->visualRect(view->model()->index(0, 0));
    // The single click selects the row first. The double-click then opens the page, which loads
    // the 11 served episodes into list2.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->list2()->count() == 11, 20000);
    QTRY_VERIFY(!isBold(0));
    // Opening the row recorded 11 episodes as seen, so a fresh check from the search page reports
    // 0 updates and the row stays plain.
    m_window->showSearchPage();
    checkAll(u"检查更新 2/2，0 个有更新"_s);
    QVERIFY(!isBold(0));
    QCOMPARE(favourites(), kept);
    QVERIFY(m_boxes->shown.isEmpty());
}

QTEST_MAIN(TestUpdateFlows)
#include "tst_updateflows.moc"
