// The program's list of sources: start-up with a broken file, the sources
// window's editing, import, check and export, and sorting the result list.
#include "app/flows/sourcebook.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/widgets/searchprogress.h"
#include "app/windows/frmmain.h"
#include "app/windows/sourcedialogs.h"
#include "app/windows/sourceswindow.h"
#include "fakemsgbox.h"
#include "loadedwindow.h"
#include "sampleapi.h"
#include "search/searchdriver.h"
#include "shownas.h"
#include "sources/sourcelist.h"
#include "testproxy.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using sources::Source;
using sources::SourceType;

namespace {

// Stands in for the sources window's dialogs and answers as preset.
class FakeDialogs final : public SourceDialogs::Presenter
{
public:
    // Installing itself in the constructor and restoring the previous presenter in the destructor
    // ties this fake to the test's scope. Because each instance restores exactly what it replaced,
    // instances must end in reverse order of creation, which stack locals give.
    FakeDialogs() : m_previous(SourceDialogs::setPresenter(this)) {}
    ~FakeDialogs() override { SourceDialogs::setPresenter(m_previous); }

    // Every call first records the source the dialog was opened with, then hands out the next
    // queued answer. An empty queue and a queued nullopt both act as a cancel. Example: edits
    // {bad, kJson} answers the first call with bad and the second with kJson; a third call gets
    // nullopt.
    std::optional<Source> editSource(QWidget *, const QString &, const Source &source) override
    {
        offered.append(source);
        if (edits.isEmpty())
            return std::nullopt;
        return edits.takeFirst();
    }
    // The file and address dialogs have no queue: they give the value the test last stored, on
    // every call, until the test changes it.
    QString openFile(QWidget *) override { return file; }
    QString saveFile(QWidget *, const QString &) override { return file; }
    QString address(QWidget *) override { return webAddress; }

    // Consumed front to back, one per editSource call.
    QList<std::optional<Source>> edits;
    // Every source shown in the edit dialog, in call order; the fake never clears it, so tests can
    // count how often the dialog was reopened.
    QList<Source> offered;
    QString file;
    QString webAddress;

private:
    // The presenter that was active before this fake, put back on destruction.
    SourceDialogs::Presenter *m_previous;
};

// QVERIFY in a void helper returns only from the helper on failure. The calling test goes on, so a
// failed write surfaces later as a mismatching comparison.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Buttons are looked up by object name, so renaming one in the window breaks this lookup. QVERIFY2
// reports the missing name but stops only this helper.
void click(SourcesWindow &window, const char *button)
{
    auto *found = window.findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY2(found, button);
    // A disabled button ignores the click and emits nothing, so the test's later checks would then
    // fail instead.
    QTest::mouseClick(found, Qt::LeftButton);
}

// Known-valid source reused throughout. It must equal the second entry of the hand-written file in
// handWrittenFileIsUsed, and its address is the one the duplicate in addEditRemove collides with.
const Source kJson{
    u"demo-json"_s, u"示例站"_s, SourceType::Json, 0, u"http://api0.example/api.php/provide/vod/"_s, true};

} // namespace

// QtTest runs initTestCase once, then each private slot below as one test, in declaration order.
class TestSourcesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void brokenFileAtStart();
    void handWrittenFileIsUsed();
    void addEditRemove();
    void builtInsStay();
    void moveAndSwitch();
    void failedSaveKeepsOldFile();
    void importFileAndAddress();
    void checkAndDisableFailed();
    void exportOwnFormat();
    void headerClickSorts();
    void progressPerSource();
    void detailPageSaysTruncated();
    void sourcesButtonCoversNothing();
    void outsideTextShowsAsWritten();
    void checkUpdatesOnlyTheAnsweredRow();
    void twoRunningCopiesKeepEachOthersChanges();
    void fullListTakesNoMore();

private:
    // One local server for every test, answering by the host of each request. Tests that count
    // requests clear its record first.
    TestServer m_server;
};

// Starts the server, hands it to testproxy::through, and installs one handler that picks a canned
// answer from the request's host. This way each example host used by the tests gets a known reply.
void TestSourcesWindow::initTestCase()
{
    // Without a listening server no test here can reach any host.
    QVERIFY(m_server.listen());
    testproxy::through(m_server);
    m_server.setHandler([](const RecordedRequest &request) {
        // Two sites: the type 1 entry with an http api can be imported, while the type 3 entry's
        // api is no address. This is what makes importFileAndAddress expect one imported and one
        // unsupported.
        if (request.host == u"lists.example"_s)
            return TestResponse::html(
                R"({"sites": [{"key": "a", "name": "甲", "type": 1, "api": "http://a.example/api.php/provide/vod/"},
                              {"key": "s", "name": "脚本", "type": 3, "api": "csp_x"}]})");
        // A working API reply with an empty list; the checks count this host's sources as usable.
        if (request.host == u"alive.example"_s)
            return TestResponse::html(R"({"code":1,"page":1,"pagecount":1,"list":[]})");
        // Status 200 with plain text, which the check reports as no API answer, as row 1 shows in
        // checkAndDisableFailed.
        if (request.host == u"closed.example"_s)
            return TestResponse::html("closed");
        if (request.host == u"big.example"_s) {
            // ids=1: one entry over the cap of a play source; ids=2: one entry.
            QByteArray group = "e$http://a/0";
            // The condition is tested on every pass, so for ids=2 the loop never runs and the
            // group keeps its single entry. For ids=1 it appends 50000 entries after the first,
            // 50001 in all, joined by '#'.
            for (int i = 1; request.path.contains("ids=1") && i <= 50000; ++i)
                group += "#e$http://a/" + QByteArray::number(i);
            return TestResponse::html(R"({"list":[{"vod_name":"大","vod_play_from":"a","vod_play_url":")" + group
                                      + "\"}]}");
        }
        // Every other host, zy0.example among them, gets a 404 page, so searches over the default
        // list end with failures rather than hanging.
        return TestResponse::html("<html>404</html>", 404);
    });
}

// A broken file is reported once, kept aside and left as it was; the
// program goes on with the default list.
void TestSourcesWindow::brokenFileAtStart()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"sources.json"_s);
    // Cut off after the opening bracket, so the content is not valid JSON.
    writeFile(path, "{\"version\": 1, \"sources\": [");
    // Created before the window, so boxes raised while loading are recorded in boxes.shown.
    FakeMessageBoxes boxes;
    std::unique_ptr<FrmMain> window(loadedWindow(folder.path()));
    QVERIFY(window);
    // Only boxes whose text names sources.json count, so other start-up messages do not disturb
    // the count of one.
    const QList<MsgBox::Request> about = [&] {
        QList<MsgBox::Request> found;
        for (const MsgBox::Request &box : boxes.shown) {
            if (box.text.contains(u"sources.json"_s))
                found.append(box);
        }
        return found;
    }();
    QCOMPARE(about.size(), 1);
    // Exactly one copy beside the original, under a name starting sources.json.broken-.
    const QStringList aside = QDir(folder.path()).entryList({u"sources.json.broken-*"_s});
    QCOMPARE(aside.size(), 1);
    // The one message must name that copy, so the user can find what was set aside.
    QVERIFY(about.first().text.contains(aside.first()));
    // The original stays byte for byte as written: the program neither rewrites nor repairs it.
    QCOMPARE(readFile(path), QByteArray("{\"version\": 1, \"sources\": ["));
    QCOMPARE(window->sourceBook()->sources(), sources::defaultSources());
}

void TestSourcesWindow::handWrittenFileIsUsed()
{
    QTemporaryDir folder;
    // Saved format written by hand, with string types. The second entry must read back equal to
    // kJson, and the third is disabled.
    writeFile(folder.filePath(u"sources.json"_s), R"({"version": 1, "sources": [
    {"key": "zy0", "name": "资源站一", "type": "form", "template": 0, "api": "http://zy0.example", "enabled": true},
    {"key": "demo-json", "name": "示例站", "type": "json", "api": "http://api0.example/api.php/provide/vod/", "enabled": true},
    {"key": "demo-xml", "name": "示例站 XML", "type": "xml", "api": "http://api1.example/api.php/provide/vod/at/xml/", "enabled": false}
  ]})");
    FakeMessageBoxes boxes;
    std::unique_ptr<FrmMain> window(loadedWindow(folder.path()));
    QVERIFY(window);
    const QList<Source> list = window->sourceBook()->sources();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(1), kJson);
    QVERIFY(!list.at(2).enabled);
    // Only the two enabled sources are counted by the search driver; the disabled third is left
    // out.
    QCOMPARE(window->findChild<SearchDriver *>()->enabledCount(), 2);
}

void TestSourcesWindow::addEditRemove()
{
    QTemporaryDir folder;
    // A book on an empty folder starts from the four defaults, so one addition gives five rows.
    SourceBook book(folder.path());
    SourcesWindow window(&book);
    FakeDialogs dialogs;
    FakeMessageBoxes boxes;
    const QString path = book.filePath();

    // A bad address is refused and offered again; then the source is added.
    Source bad = kJson;
    bad.api = u"ftp://api0.example/"_s;
    // The first answer has an ftp address. The window warns once and reopens the dialog, which
    // then gets kJson: hence two offers and one box.
    dialogs.edits = {bad, kJson};
    click(window, "addSourceButton");
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(dialogs.offered.size(), 2);
    QCOMPARE(book.sources(), sources::defaultSources() + QList<Source>{kJson});
    // Saved at once: the file reads back as the in-memory list.
    QCOMPARE(sources::readSourceList(path).value(), book.sources());
    QCOMPARE(window.table()->rowCount(), 5);
    // The new source lands at index 4, after the four defaults, and becomes the current row.
    QCOMPARE(window.currentSource(), 4);

    // The same address again is a duplicate.
    Source twin = kJson;
    twin.key = u"twin"_s;
    // twin has kJson's address under another key and is refused. The reopened dialog gets nullopt
    // and cancels, so the list keeps five entries.
    dialogs.edits = {twin, std::nullopt};
    click(window, "addSourceButton");
    QCOMPARE(book.sources().size(), 5);

    Source renamed = kJson;
    renamed.name = u"改名"_s;
    dialogs.edits = {renamed};
    // The current row is the one the edit and remove buttons act on.
    window.setCurrentSource(4);
    click(window, "editSourceButton");
    QCOMPARE(book.sources().at(4).name, u"改名"_s);

    // Removal asks first; the queued Yes confirms it, and afterwards both memory and file equal
    // the defaults.
    boxes.answers = {MsgBox::Answer::Yes};
    window.setCurrentSource(4);
    click(window, "removeSourceButton");
    QCOMPARE(book.sources(), sources::defaultSources());
    QCOMPARE(sources::readSourceList(path).value(), sources::defaultSources());
}

// The four engines can be switched off and renamed, not removed; the
// defaults come back on request.
void TestSourcesWindow::builtInsStay()
{
    QTemporaryDir folder;
    SourceBook book(folder.path());
    SourcesWindow window(&book);
    FakeDialogs dialogs;
    FakeMessageBoxes boxes;

    // Index 1 is a built-in: removal is refused with one message and the list stays as it was.
    window.setCurrentSource(1);
    click(window, "removeSourceButton");
    QCOMPARE(book.sources(), sources::defaultSources());
    QCOMPARE(boxes.shown.size(), 1);

    // An edit that changes both address and name of a built-in keeps only the name; the default
    // address survives.
    Source moved = sources::defaultSources().at(1);
    moved.api = u"http://elsewhere.example"_s;
    moved.name = u"二号"_s;
    dialogs.edits = {moved};
    window.setCurrentSource(1);
    click(window, "editSourceButton");
    QCOMPARE(book.sources().at(1).api, sources::defaultSources().at(1).api);
    QCOMPARE(book.sources().at(1).name, u"二号"_s);

    // replace sets the list directly, without the window, and returns whether it worked. This
    // gives restore something to undo.
    QVERIFY(book.replace(sources::defaultSources() + QList<Source>{kJson}));
    // Restore asks first; Yes confirms, and both memory and file go back to the defaults.
    boxes.answers = {MsgBox::Answer::Yes};
    click(window, "restoreDefaultsButton");
    QCOMPARE(book.sources(), sources::defaultSources());
    QCOMPARE(sources::readSourceList(book.filePath()).value(), sources::defaultSources());
}

void TestSourcesWindow::moveAndSwitch()
{
    QTemporaryDir folder;
    SourceBook book(folder.path());
    SourcesWindow window(&book);
    FakeMessageBoxes boxes;

    window.setCurrentSource(0);
    // zy0 is the first default's key. Moving row 0 down puts it at index 1, and the selection
    // follows it; moving up restores default order.
    click(window, "moveDownButton");
    QCOMPARE(book.sources().at(1).key, u"zy0"_s);
    QCOMPARE(window.currentSource(), 1);
    click(window, "moveUpButton");
    QCOMPARE(book.sources(), sources::defaultSources());

    // Unchecking the cell directly in the table, not through a button, also saves. Memory and file
    // both show row 2 disabled, and no message appears.
    window.table()->item(2, SourcesWindow::EnabledColumn)->setCheckState(Qt::Unchecked);
    QVERIFY(!book.sources().at(2).enabled);
    QVERIFY(!sources::readSourceList(book.filePath()).value().at(2).enabled);
    QVERIFY(boxes.shown.isEmpty());
}

// A list that cannot be saved is reported, and neither the list nor the
// file changes.
void TestSourcesWindow::failedSaveKeepsOldFile()
{
    QTemporaryDir folder;
    SourceBook book(folder.path());
    // A folder named sources.json blocks writing the file, so saving the addition fails.
    QVERIFY(QDir(folder.path()).mkdir(u"sources.json"_s)); // in the way of the file
    SourcesWindow window(&book);
    FakeDialogs dialogs;
    FakeMessageBoxes boxes;
    dialogs.edits = {kJson};
    click(window, "addSourceButton");
    // One warning only. The addition stays neither in the book nor in the table, which keeps its
    // four rows.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().icon, MsgBox::Icon::Warning);
    QCOMPARE(book.sources(), sources::defaultSources());
    QCOMPARE(window.table()->rowCount(), 4);
}

void TestSourcesWindow::importFileAndAddress()
{
    QTemporaryDir folder;
    SourceBook book(folder.path());
    SourcesWindow window(&book);
    FakeDialogs dialogs;
    FakeMessageBoxes boxes;
    // Emitted once per import attempt, including the refused ftp address at the end, which brings
    // the count to 3.
    QSignalSpy imported(&window, &SourcesWindow::importFinished);

    dialogs.file = folder.filePath(u"desktop.json"_s);
    // Another program's format using isActive. x is new; y repeats the address of the default zy0
    // and is skipped as a duplicate; z has a file: address and counts as unsupported.
    writeFile(dialogs.file,
              R"([{"key": "x", "name": "一", "api": "http://x.example/api.php/provide/vod/", "isActive": true},
        {"key": "y", "name": "重复", "api": "http://zy0.example", "isActive": true},
        {"key": "z", "name": "坏", "api": "file:///etc/passwd", "isActive": true}])");
    click(window, "importFileButton");
    QCOMPARE(imported.size(), 1);
    QCOMPARE(window.message(), u"导入 1 个，跳过 1 个重复，1 个不支持"_s);
    // Four defaults plus x make five, and x is appended last.
    QCOMPARE(book.sources().size(), 5);
    QCOMPARE(book.sources().last().api, u"http://x.example/api.php/provide/vod/"_s);

    dialogs.webAddress = u"http://lists.example/tvbox.json"_s;
    click(window, "importAddressButton");
    // The address import waits on the server, so QTRY polls for the signal; the file import above
    // was done within the click.
    QTRY_COMPARE(imported.size(), 2);
    // Only the type 1 site is added, giving 6 in all. With no duplicates, the message leaves out
    // the duplicate count.
    QCOMPARE(window.message(), u"导入 1 个，1 个不支持"_s);
    QCOMPARE(book.sources().size(), 6);
    QCOMPARE(sources::readSourceList(book.filePath()).value(), book.sources());

    // A non-http scheme is refused without waiting on anything, so importFinished is already there
    // for a plain QCOMPARE, and the list stays at 6.
    dialogs.webAddress = u"ftp://lists.example/x.json"_s;
    click(window, "importAddressButton");
    QCOMPARE(imported.size(), 3);
    QCOMPARE(book.sources().size(), 6);
}

// The check asks every enabled source and shows how each fared; one click
// switches off those that failed.
void TestSourcesWindow::checkAndDisableFailed()
{
    QTemporaryDir folder;
    SourceBook book(folder.path());
    // One source answering as an API, one answering with no API reply, and one disabled.
    QList<Source> list{
        Source{u"alive"_s, u"好"_s, SourceType::Json, 0, u"http://alive.example/api.php/provide/vod/"_s, true},
        Source{u"closed"_s, u"关"_s, SourceType::Json, 0, u"http://closed.example/api.php/provide/vod/"_s, true},
        Source{u"off"_s, u"停"_s, SourceType::Json, 0, u"http://off.example/api.php/provide/vod/"_s, false}};
    QVERIFY(book.replace(list));
    // Clears requests from earlier tests, so the count below covers this check only.
    m_server.clearRequests();
    SourcesWindow window(&book);
    QSignalSpy finished(&window, &SourcesWindow::checkFinished);
    click(window, "checkSourcesButton");
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(window.table()->item(0, SourcesWindow::StateColumn)->text().startsWith(u"可用"_s));
    QCOMPARE(window.table()->item(1, SourcesWindow::StateColumn)->text(), u"不是 API 应答"_s);
    // The disabled source is not asked and its state cell stays empty, which is why exactly two
    // requests reach the server.
    QCOMPARE(window.table()->item(2, SourcesWindow::StateColumn)->text(), QString());
    QCOMPARE(m_server.requests().size(), 2);
    // The check requests page 1 of the list action, appending its query to the source's own
    // address.
    QCOMPARE(m_server.requests().first().path, QByteArray("/api.php/provide/vod/?ac=list&pg=1"));
    QCOMPARE(window.message(), u"检测完成：1 个可用，1 个失败"_s);

    // Only the source that failed this check is switched off. The usable one stays on, and the one
    // already off stays off.
    click(window, "disableFailedButton");
    QVERIFY(book.sources().at(0).enabled);
    QVERIFY(!book.sources().at(1).enabled);
    QVERIFY(!book.sources().at(2).enabled);
}

void TestSourcesWindow::exportOwnFormat()
{
    QTemporaryDir folder;
    SourceBook book(folder.path());
    QVERIFY(book.replace(sources::defaultSources() + QList<Source>{kJson}));
    SourcesWindow window(&book);
    FakeDialogs dialogs;
    dialogs.file = folder.filePath(u"shared.json"_s);
    // The chosen file gets the list in the program's own format: readSourceList reads it back
    // equal to the book.
    click(window, "exportButton");
    QCOMPARE(sources::readSourceList(dialogs.file).value(), book.sources());
}

// A click on a column header sorts the list, a second one reverses it, and a
// new search brings back list order.
void TestSourcesWindow::headerClickSorts()
{
    QTemporaryDir folder;
    FakeMessageBoxes boxes;
    std::unique_ptr<FrmMain> window(loadedWindow(folder.path()));
    QVERIFY(window);
    ResultModel *model = window->resultModel();
    // Inserted with categories b, c, a. The third field rises with the category letter, so a sort
    // on update time can be read through the categories.
    const QList<ResultRow> rows{
        {u"乙"_s, u"b"_s, u"2"_s, u"l1"_s}, {u"甲"_s, u"c"_s, u"3"_s, u"l2"_s}, {u"丙"_s, u"a"_s, u"1"_s, u"l3"_s}};
    model->setEngineRows(0, rows);
    QHeaderView *header = window->listView1()->horizontalHeader();
    // Clicks 5 pixels inside the section's left edge and halfway down, so the press lands on the
    // section rather than on a border between sections.
    const auto clickHeader = [header](int section) {
        const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // Reads the model itself, so the checks show that a header click reorders the model's own
    // rows.
    const auto categories = [model] {
        QStringList list;
        for (int i = 0; i < model->rowCount(); ++i)
            list.append(model->row(i).category);
        return list;
    };
    clickHeader(ResultModel::CategoryColumn);
    QCOMPARE(categories(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // A second click on the same column reverses the order.
    clickHeader(ResultModel::CategoryColumn);
    QCOMPARE(categories(), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    // Rows arriving meanwhile take their sorted places.
    model->setEngineRows(1, {{u"丁"_s, u"d"_s, u"4"_s, u"l4"_s}});
    // Engine 1's row, added while sorted descending by category, goes to the top as d.
    QCOMPARE(categories(), (QStringList{u"d"_s, u"c"_s, u"b"_s, u"a"_s}));
    // A click on another column sorts ascending by it: update times 1 to 4 give a, b, c, d.
    clickHeader(ResultModel::UpdateTimeColumn);
    QCOMPARE(categories(), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));

    // clear stands for a new search: the next rows keep arrival order b, c, a, and the sort
    // indicator is gone.
    model->clear();
    model->setEngineRows(0, rows);
    QCOMPARE(categories(), (QStringList{u"b"_s, u"c"_s, u"a"_s}));
    QVERIFY(!header->isSortIndicatorShown());
}

// N of "n/N" counts the sources asked; the tooltip says how each fared,
// and a source that was cut short marks the count.
void TestSourcesWindow::progressPerSource()
{
    QWidget page;
    SearchProgress progress(4, &page);
    auto *text = progress.findChild<QLabel *>(u"searchProgressText"_s);
    QVERIFY(text);
    progress.restart(0, {u"甲"_s, QString(), u"乙"_s});
    QCOMPARE(text->text(), u"引擎 0/2，结果 0 条"_s);
    QCOMPARE(shownText(text->toolTip()), u"甲：等待中\n乙：等待中"_s);
    // Source 2 answers with 10000 results in 12 ms and true marks it cut short; source 0 times out
    // after 30000 ms with none. Both are answered, so the count reads 2/2 with 10000 results and
    // the truncated mark.
    progress.markAnswered(2, 10000);
    progress.setSourceStatus(2, {sources::SourceState::Answered, 10000, 12, {}}, true);
    progress.markAnswered(0, 10000);
    progress.setSourceStatus(0, {sources::SourceState::TimedOut, 0, 30000, {}}, false);
    QCOMPARE(text->text(), u"引擎 2/2，结果 10000 条（已截断）"_s);
    QCOMPARE(shownText(text->toolTip()), u"甲：超时\n乙：10000 个结果，12 ms"_s);
    // restart clears the counts and the truncated mark for the next search.
    progress.restart(0, {u"甲"_s});
    QCOMPARE(text->text(), u"引擎 0/1，结果 0 条"_s);
}

// A play source cut at its cap says so on the detail page, and only then.
void TestSourcesWindow::detailPageSaysTruncated()
{
    QTemporaryDir folder;
    FakeMessageBoxes boxes;
    std::unique_ptr<FrmMain> window(loadedWindow(folder.path()));
    QVERIFY(window);
    // Looked up as a plain widget, since only its visibility is checked.
    auto *label = window->findChild<QWidget *>(u"truncatedLabel"_s);
    QVERIFY(label);
    window->resultModel()->setRows(
        {{u"大"_s, {}, {}, u"http://big.example/api.php/provide/vod/?ac=videolist&ids=1"_s},
         {u"小"_s, {}, {}, u"http://big.example/api.php/provide/vod/?ac=videolist&ids=2"_s}});
    // The 50001-entry answer can take a while to load and cut, hence the 20 second wait.
    window->openHit(0);
    QTRY_VERIFY_WITH_TIMEOUT(window->isDetailPageShown(), 20'000);
    // The list holds exactly kMaxEntriesPerSource entries, and the label shows.
    QCOMPARE(window->list1()->count(), int(kMaxEntriesPerSource));
    QVERIFY(label->isVisible());
    // The second hit's source has one entry. The label must hide again, so a label left over from
    // the first hit fails here.
    window->showSearchPage();
    window->openHit(1);
    QTRY_VERIFY_WITH_TIMEOUT(window->isDetailPageShown(), 20'000);
    // Polled as well, since the page may show before its list is filled.
    QTRY_COMPARE(window->list1()->count(), 1);
    QVERIFY(!label->isVisible());
}

// The button sits in free space of the search page and gives its place to
// the progress while a search runs.
void TestSourcesWindow::sourcesButtonCoversNothing()
{
    QTemporaryDir folder;
    FakeMessageBoxes boxes;
    std::unique_ptr<FrmMain> window(loadedWindow(folder.path()));
    QVERIFY(window);
    auto *button = window->findChild<QPushButton *>(u"sourcesButton"_s);
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), u"资源站"_s);
    // These are the search page's own widgets, by object name; none may overlap the button's
    // rectangle.
    for (const char *name : {"Text1", "Command2", "Command3", "Command5", "ListView1", "Label5"}) {
        auto *other = window->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(other && !other->geometry().intersects(button->geometry()), name);
    }
    // Command2 starts a search over the defaults. The progress appears at once and the button
    // hides while it runs.
    QTest::mouseClick(window->findChild<QPushButton *>(u"Command2"_s), Qt::LeftButton);
    QVERIFY(window->isSearchProgressShown());
    QVERIFY(!button->isVisible());
    // Every default host gets an answer from the test server, so the search ends within the wait
    // and the button comes back.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isSearchProgressShown(), 20'000);
    QVERIFY(button->isVisible());
    // After the search, the button's tooltip carries how each source fared, including the first
    // default's name.
    QVERIFY(shownText(button->toolTip()).contains(u"资源站一："_s));
}

// Names and addresses come from any import: whatever markup they hold shows
// as written, in the table's tooltips, the window's message and the search
// progress, and never loads a picture.
void TestSourcesWindow::outsideTextShowsAsWritten()
{
    // If shown as rich text, this name would load a huge image. shownText compares what the user
    // would see.
    const QString name = u"<img src=\"/dev/zero\" width=4000 height=4000>"_s;
    const QString address = u"http://pic.example/api.php/provide/vod/?x=<img src=/dev/zero>"_s;
    QTemporaryDir folder;
    SourceBook book(folder.path());
    QVERIFY(book.replace({Source{u"img"_s, name, SourceType::Json, 0, address, true}}));
    SourcesWindow window(&book);
    QCOMPARE(shownText(window.table()->item(0, SourcesWindow::NameColumn)->toolTip()), name);
    QCOMPARE(shownText(window.table()->item(0, SourcesWindow::AddressColumn)->toolTip()), address);
    // The cell text and both tooltips must give the markup literally.
    QCOMPARE(window.table()->item(0, SourcesWindow::NameColumn)->text(), name);

    FakeDialogs dialogs;
    // An ftp address holding markup: it is refused, and the message quotes it as written. The
    // label's text format is passed, so a rich-text rendering would fail the comparison.
    dialogs.webAddress = u"ftp://<img src=\"/dev/zero\">"_s;
    click(window, "importAddressButton");
    auto *message = window.findChild<QLabel *>(u"sourcesMessage"_s);
    QVERIFY(message);
    QCOMPARE(shownText(message->text(), message->textFormat()),
             u"只能从 http 或 https 地址导入：ftp://<img src=\"/dev/zero\">"_s);

    QWidget page;
    SearchProgress progress(4, &page);
    QPushButton button;
    // After end, the button's tooltip becomes the last search's summary: a heading line, then one
    // line per source.
    progress.sharePlaceWith(&button);
    progress.begin(0, book.sources());
    auto *text = progress.findChild<QLabel *>(u"searchProgressText"_s);
    QCOMPARE(shownText(text->toolTip()), name + u"：等待中"_s);
    progress.end();
    QCOMPARE(shownText(button.toolTip()), u"上次搜索：\n"_s + name + u"：等待中"_s);

    // The detail page's title comes from the page or the answer.
    FakeMessageBoxes boxes;
    std::unique_ptr<FrmMain> main(loadedWindow(folder.path()));
    QVERIFY(main);
    // Each text field of this hit is the markup. QTRY waits until the detail page's title shows it
    // literally.
    main->onEngineRows(0, {{name, name, name, u"http://zy0.example/detail/1.html"_s}});
    main->openHit(0);
    auto *title = main->findChild<QLabel *>(u"Label3"_s);
    QVERIFY(title);
    QTRY_COMPARE(shownText(title->text(), title->textFormat()), name);
}

// Each answer of a check rewrites its own row's state and nothing else.
void TestSourcesWindow::checkUpdatesOnlyTheAnsweredRow()
{
    QTemporaryDir folder;
    SourceBook book(folder.path());
    // Every other source answers; the rest get a page that is no answer.
    QList<Source> list;
    for (int i = 0; i < 40; ++i) {
        // Odd indexes go to alive.example, even ones to closed.example; the index in the path
        // keeps the 40 addresses distinct.
        const QString host = i % 2 ? u"alive.example"_s : u"closed.example"_s;
        list.append({u"s%1"_s.arg(i), u"源%1"_s.arg(i), SourceType::Json, 0,
                     u"http://%1/api.php/provide/vod/%2/"_s.arg(host).arg(i), true});
    }
    QVERIFY(book.replace(list));
    SourcesWindow window(&book);
    QSignalSpy finished(&window, &SourcesWindow::checkFinished);
    // Rows touched after the check has started, by row.
    QSet<int> rowsTouched;
    // Set only after the click, so updates made while building the table or starting the check are
    // not counted.
    bool countTouches = false;
    connect(window.table()->model(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to) {
                if (countTouches) {
                    // Each counted change must cover only the state cell of one row. A QCOMPARE
                    // failure here returns from the lambda but still fails the test.
                    QCOMPARE(from.row(), to.row());
                    QCOMPARE(from.column(), int(SourcesWindow::StateColumn));
                    QCOMPARE(to.column(), int(SourcesWindow::StateColumn));
                    rowsTouched.insert(from.row());
                }
            });
    // With no reset and no removal, the table is updated in place and never rebuilt.
    QSignalSpy reset(window.table()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(window.table()->model(), &QAbstractItemModel::rowsRemoved);
    click(window, "checkSourcesButton");
    countTouches = true;
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20'000);
    // The set counts each row once however many updates it got, so 40 means every row was touched.
    QCOMPARE(rowsTouched.size(), 40);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(removed.size(), 0);
    // Row 1 has an odd index, so it was sent to alive.example.
    QVERIFY(window.table()->item(1, SourcesWindow::StateColumn)->text().startsWith(u"可用"_s));
    QCOMPARE(window.message(), u"检测完成：20 个可用，20 个失败"_s);
}

// Two copies of the program on one data folder, each window showing the
// list it read: neither copy's change undoes the other's, and a window that
// showed an older list shows the file's.
void TestSourcesWindow::twoRunningCopiesKeepEachOthersChanges()
{
    QTemporaryDir folder;
    // Two books on one folder stand for two running copies of the program.
    SourceBook first(folder.path());
    SourceBook second(folder.path());
    QVERIFY(first.replace(sources::defaultSources()));
    // second reads what first just wrote, so both start from the same four defaults.
    second.reload();
    SourcesWindow firstWindow(&first);
    SourcesWindow secondWindow(&second);
    FakeDialogs dialogs;
    FakeMessageBoxes boxes;

    dialogs.edits = {kJson};
    click(firstWindow, "addSourceButton");
    QCOMPARE(first.sources().size(), 5);
    QCOMPARE(secondWindow.table()->rowCount(), 4); // the second copy has not looked yet

    // Changing the second copy takes in the file first: the result holds kJson from the first copy
    // plus source 1 disabled, in file, memory and the now five-row table.
    secondWindow.setSourceEnabled(1, false);
    QList<Source> expected = sources::defaultSources() + QList<Source>{kJson};
    expected[1].enabled = false;
    QCOMPARE(sources::readSourceList(second.filePath()).value(), expected);
    QCOMPARE(second.sources(), expected);
    QCOMPARE(secondWindow.table()->rowCount(), 5);

    // The first copy removes the source the second then edits: said, not
    // brought back.
    firstWindow.setCurrentSource(4);
    click(firstWindow, "removeSourceButton");
    QCOMPARE(sources::readSourceList(first.filePath()).value().size(), 4);
    // The second window still shows kJson at row 4. Editing it brings one message that it is no
    // longer in the list, and no save restores it; the table refreshes to four rows.
    secondWindow.setCurrentSource(4);
    Source renamed = kJson;
    renamed.name = u"改名"_s;
    dialogs.edits = {renamed};
    boxes.shown.clear();
    click(secondWindow, "editSourceButton");
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(boxes.shown.first().text.contains(u"已不在列表中"_s));
    QCOMPARE(sources::readSourceList(second.filePath()).value().size(), 4);
    QCOMPARE(secondWindow.table()->rowCount(), 4);

    // The first window, showing its own older list, takes the file's when
    // it is shown again.
    SourcesWindow *shown = SourcesWindow::showFor(&first);
    QCOMPARE(first.sources(), sources::readSourceList(first.filePath()).value());
    QVERIFY(!first.sources().at(1).enabled);
    delete shown;
}

// The list holds at most 1000 sources: adding one more is refused with a
// reason, and an import adds only what fits.
void TestSourcesWindow::fullListTakesNoMore()
{
    QTemporaryDir folder;
    SourceBook book(folder.path());
    QList<Source> list = sources::defaultSources();
    // Fills with disabled placeholders with distinct addresses up to one below kMaxSources,
    // leaving room for exactly one.
    for (int i = int(list.size()); i < sources::kMaxSources - 1; ++i)
        list.append({u"k%1"_s.arg(i), QString(), SourceType::Json, 0, u"http://k%1.example/api.php"_s.arg(i), false});
    QVERIFY(book.replace(list));
    SourcesWindow window(&book);
    FakeDialogs dialogs;
    FakeMessageBoxes boxes;

    dialogs.file = folder.filePath(u"many.json"_s);
    // Two new sources with only key and api: one fills the last place, the other is counted as
    // over the limit.
    writeFile(dialogs.file,
              R"([{"key": "x", "api": "http://x.example/api.php/provide/vod/"},
        {"key": "y", "api": "http://y.example/api.php/provide/vod/"}])");
    click(window, "importFileButton");
    QCOMPARE(book.sources().size(), sources::kMaxSources);
    QCOMPARE(window.message(), u"导入 1 个，1 个超出上限（最多 1000 个资源站）未导入"_s);

    Source more = kJson;
    // The list is now full, so the addition is refused and the first message names the limit.
    dialogs.edits = {more};
    click(window, "addSourceButton");
    QCOMPARE(book.sources().size(), sources::kMaxSources);
    QVERIFY(!boxes.shown.isEmpty());
    QVERIFY(boxes.shown.first().text.contains(u"上限"_s));
}

// QTEST_MAIN makes main run this class; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestSourcesWindow)
#include "tst_sourceswindow.moc"
