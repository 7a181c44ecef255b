// Merged hits, the lines of a merged row and their probe, in the window,
// with the loopback server playing the sample engines and API sites.
#include "app/flows/lineflows.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "fakemsgbox.h"
#include "samplesite.h"
#include "testproxy.h"
#include "testserver.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The demo's list: the engines with the two sample API sites among them.
constexpr char kSources[] = "{\"version\": 1, \"sources\": [\n"
                            "  {\"key\": \"zy0\", \"name\": \"资源站一\", \"type\": \"form\", \"template\": 0, "
                            "\"api\": \"http://zy0.example\", \"enabled\": true},\n"
                            "  {\"key\": \"zy1\", \"name\": \"资源站二\", \"type\": \"form\", \"template\": 1, "
                            "\"api\": \"http://zy1.example\", \"enabled\": true},\n"
                            "  {\"key\": \"demo-json\", \"name\": \"示例站\", \"type\": \"json\", \"api\": "
                            "\"http://api0.example/api.php/provide/vod/\", \"enabled\": true},\n"
                            "  {\"key\": \"demo-xml\", \"name\": \"示例站 XML\", \"type\": \"xml\", \"api\": "
                            "\"http://api1.example/api.php/provide/vod/at/xml/\", \"enabled\": true},\n"
                            "  {\"key\": \"zy2\", \"name\": \"资源站三\", \"type\": \"form\", \"template\": 2, "
                            "\"api\": \"http://zy2.example\", \"enabled\": true},\n"
                            "  {\"key\": \"zy3\", \"name\": \"资源站四\", \"type\": \"form\", \"template\": 3, "
                            "\"api\": \"http://zy3.example\", \"enabled\": true}\n"
                            "]}\n";

} // namespace

// A window test that runs against the loopback server. m_server lives for the whole case. The
// folder, sources.json and the window are made fresh for each test in init() and torn down in
// cleanup().
class TestMergedSearch : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void mergeIsOffAndKept();
    void linesOfAMergedRow();
    void probeChoosesTheBestLine();
    void singleHitNamesItsOwnLines();

private:
    void search(const QString &keyword);
    int rowNamed(const QString &start) const;
    void openRow(int row);
    int lineNamed(const QString &start) const;

    TestServer m_server;
};

void TestMergedSearch::initTestCase()
{
    // The server is started once for every test. If it cannot listen, the whole case stops here.
    // The handler answers as the sample engines and API sites, and testproxy routes the window's
    // requests to it.
    QVERIFY(m_server.listen());
    testproxy::through(m_server);
    m_server.setHandler(samplesite::sampleSiteAnswer);
}

void TestMergedSearch::init()
{
    QVERIFY(makeFolder());
    // sources.json is written before loadWindow() so that the window is loaded with the six
    // sources present. Four are form engines and two are the JSON and XML API sites.
    QFile sources(m_dir->filePath(u"sources.json"_s));
    QVERIFY(sources.open(QIODevice::WriteOnly));
    sources.write(kSources);
    sources.close();
    QVERIFY(loadWindow());
}

void TestMergedSearch::cleanup()
{
    // Each test closes its window here, so the next init() builds a new one in its own folder.
    closeWindow();
}

void TestMergedSearch::search(const QString &keyword)
{
    // The search runs through the window's own controls: the keyword goes into Text1 and Command2
    // starts it. The wait lasts up to 20 s, until the progress indicator is hidden, so callers
    // read a finished result model.
    child<QLineEdit>("Text1")->setText(keyword);
    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isSearchProgressShown(), 20000);
}

int TestMergedSearch::rowNamed(const QString &start) const
{
    const ResultModel *model = m_window->resultModel();
    // Scans column 0 with a prefix match and returns the first hit, or -1 if none matches. For
    // example, the prefix "西游记（" matches only a merged row's label with its "（N 个源）" suffix.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0)).toString().startsWith(start))
            return row;
    }
    return -1;
}

void TestMergedSearch::openRow(int row)
{
    QTableView *view = child<QTableView>("ListView1");
    // The row is scrolled into view first so that visualRect gives an on-screen point. A single
    // click selects the row, the double click opens it, and the wait ends when the detail page is
    // shown.
    view->scrollTo(view->model()->index(row, 0));
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDetailPageShown(), 20000);
}

int TestMergedSearch::lineNamed(const QString &start) const
{
    auto *box = child<QComboBox>("lineBox");
    // Matching by prefix still finds a line after the probe has appended its figures, e.g. "示例站 ·
    // 播放源② — 1080p · …". Returns -1 if no line matches.
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(start))
            return i;
    }
    return -1;
}

void TestMergedSearch::mergeIsOffAndKept()
{
    // The merge button starts unchecked. Once toggled, its state is written to morlavi.ini and
    // read back by a new window.
    auto *merge = child<QPushButton>("mergeButton");
    QVERIFY(merge);
    QCOMPARE(merge->text(), u"合并同名"_s);
    QVERIFY(merge->isCheckable());
    QVERIFY(!merge->isChecked());

    search(u"西游记"_s);
    // One hit per site means at least 6 plain rows. None of them carries the merged "（" suffix
    // yet.
    const int plain = m_window->resultModel()->rowCount();
    QVERIFY(plain >= 6);
    QCOMPARE(rowNamed(u"西游记（"_s), -1);

    // Regrouped at once, in the place of the first hit.
    QTest::mouseClick(merge, Qt::LeftButton);
    QVERIFY(merge->isChecked());
    const int row = rowNamed(u"西游记"_s);
    // Merging takes effect without a new search, and the merged row stands at row 0, where the
    // first hit was. Its label counts all six sources.
    QCOMPARE(row, 0);
    QVERIFY(m_window->resultModel()->data(m_window->resultModel()->index(0, 0)).toString().endsWith(u"（6 个源）"_s));
    QVERIFY(m_window->resultModel()->rowCount() < plain);
    QFile ini(m_dir->filePath(u"morlavi.ini"_s));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    QVERIFY(settings.contains("[search]"));
    QVERIFY(settings.contains("merge=true"));

    // Later searches follow, and so does the next start.
    search(u"西游记"_s);
    QVERIFY(rowNamed(u"西游记"_s) == 0);
    QVERIFY(m_window->resultModel()->data(m_window->resultModel()->index(0, 0)).toString().endsWith(u"（6 个源）"_s));
    // The repeated search raised no message box. Deleting the window and loading a new one from
    // the same folder shows that the checked state comes from the ini file.
    QVERIFY(m_boxes->shown.isEmpty());
    delete m_window.data();
    m_window = loadedWindow(m_dir->path());
    QVERIFY(m_window);
    QVERIFY(child<QPushButton>("mergeButton")->isChecked());
    QTest::mouseClick(child<QPushButton>("mergeButton"), Qt::LeftButton);
    QVERIFY(!m_window->resultModel()->isMerged());
}

void TestMergedSearch::linesOfAMergedRow()
{
    // Merge is switched on before the search, so row 0 is the merged row of all six sites' hits.
    QTest::mouseClick(child<QPushButton>("mergeButton"), Qt::LeftButton);
    search(u"西游记"_s);
    const ResultRow first = m_window->resultModel()->row(0);
    openRow(0);
    QCOMPARE(child<QLabel>("Label3")->text(), first.name);
    auto *lineBox = child<QComboBox>("lineBox");
    // Two play sources for each of the six sites' hits.
    QTRY_COMPARE_WITH_TIMEOUT(lineBox->count(), 12, 20000);
    // Lines are listed site by site in kSources order, each site's play sources in their own
    // order. The first line is the current one.
    QCOMPARE(lineBox->itemText(0), u"资源站一 · 播放源①"_s);
    QCOMPARE(lineBox->itemText(1), u"资源站一 · 播放源②"_s);
    QCOMPARE(lineBox->currentIndex(), 0);

    // Another site's line opens that site's page in place.
    const int api = lineNamed(u"示例站 · 播放源②"_s);
    QVERIFY(api > 0);
    lineBox->setCurrentIndex(api);
    // setCurrentIndex does not emit activated, which QComboBox sends only on user interaction. The
    // signal is emitted by hand to act as the user's choice.
    Q_EMIT lineBox->activated(api);
    // hits(0).at(2) is the merged row's third hit. The link check confirms that this is the api0
    // site, which is third in kSources.
    const ResultRow apiHit = m_window->resultModel()->hits(0).at(2);
    QVERIFY(apiHit.link.contains(u"api0.example"_s));
    QCOMPARE(child<QLabel>("Label3")->text(), apiHit.name);
    QCOMPARE(m_window->currentRecord(), apiHit.recordLine());
    // The chosen site's episode list loads into List2. The line box keeps all 12 lines and the
    // chosen index, so switching sites does not rebuild it.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->list2()->count() > 0, 20000);
    QCOMPARE(lineBox->count(), 12);
    QCOMPARE(lineBox->currentIndex(), api);

    // Kept as a favourite: the hit that is open.
    QTest::mouseClick(child<QPushButton>("Command1_0"), Qt::LeftButton);
    // Command1_0 keeps a favourite: histoy.dat then holds exactly the open hit's record line,
    // ended by CRLF.
    QFile kept(m_dir->filePath(u"histoy.dat"_s));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(kept.readAll()), apiHit.recordLine() + u"\r\n"_s);
}

void TestMergedSearch::probeChoosesTheBestLine()
{
    // Same setup as linesOfAMergedRow: the merged row 0 with its 12 lines.
    QTest::mouseClick(child<QPushButton>("mergeButton"), Qt::LeftButton);
    search(u"西游记"_s);
    openRow(0);
    auto *lineBox = child<QComboBox>("lineBox");
    QTRY_COMPARE_WITH_TIMEOUT(lineBox->count(), 12, 20000);
    auto *probe = child<QPushButton>("probeButton");
    QCOMPARE(probe->text(), u"测速"_s);
    QVERIFY(probe->isEnabled());
    QTest::mouseClick(probe, Qt::LeftButton);
    // isProbing is already true right after the click. The wait of up to 60 s covers probing all
    // 12 lines.
    QVERIFY(m_window->lineFlows()->isProbing());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->lineFlows()->isProbing(), 60000);

    for (const PlayLine &line : m_window->lineFlows()->lines())
        QVERIFY(line.figures.probed);
    // The figures are appended after " — ": a resolution, then a time in ms for a line that
    // answered.
    const QString json = lineBox->itemText(lineNamed(u"示例站 · 播放源②"_s));
    QVERIFY2(json.startsWith(u"示例站 · 播放源② — 1080p · "_s), qPrintable(json));
    QVERIFY(json.contains(u" ms · "_s));
    const QString xml = lineBox->itemText(lineNamed(u"示例站 XML · 播放源②"_s));
    QVERIFY2(xml.startsWith(u"示例站 XML · 播放源② — 720p · "_s), qPrintable(xml));
    // The engines' lines are not playlists this server can give.
    QVERIFY(lineBox->itemText(1).startsWith(u"资源站一 · 播放源② — 失败："_s));

    // The best line is chosen and shown: the JSON site's hit, opened in place.
    QCOMPARE(lineBox->currentIndex(), lineNamed(u"示例站 · 播放源②"_s));
    const ResultRow apiHit = m_window->resultModel()->hits(0).at(2);
    QCOMPARE(child<QLabel>("Label3")->text(), apiHit.name);
    QCOMPARE(m_window->currentRecord(), apiHit.recordLine());
}

void TestMergedSearch::singleHitNamesItsOwnLines()
{
    // Merge is off in a fresh folder, so the rows are plain hits.
    search(u"西游记"_s);
    QVERIFY(!m_window->resultModel()->isMerged());
    const int row = rowNamed(u"西游记"_s);
    QVERIFY(row >= 0);
    openRow(row);
    auto *lineBox = child<QComboBox>("lineBox");
    // A plain hit offers only its own two play sources, both named after 资源站一.
    QTRY_COMPARE_WITH_TIMEOUT(lineBox->count(), 2, 20000);
    QCOMPARE(lineBox->itemText(0), u"资源站一 · 播放源①"_s);
    // Choosing the other play source of the same hit shows it.
    Q_EMIT lineBox->activated(1);
    // Activating the second source keeps the same hit open: Label3 still shows the row's own name.
    QCOMPARE(lineBox->currentIndex(), 1);
    QCOMPARE(child<QLabel>("Label3")->text(), m_window->resultModel()->row(row).name);
}

QTEST_MAIN(TestMergedSearch)
#include "tst_mergedsearch.moc"
