/*
 * Tests the main window: geometry and captions of the search page (Frame2) and the detail page
 * (Frame3), label styling, tab order and access keys, the result list model and view, search
 * progress, and the hand-off from buttons and double-clicks to their flows. WindowFixture builds a
 * fresh window in a temporary folder before each test and closes it afterwards, and cleanup also
 * deletes any about window left open. Engine results are fed straight in through onEngineRows,
 * onEngineAnswered and onSearchFinished instead of a real search. All network requests go to a
 * local server that answers 404, which records them so a test can read what a search sent.
 */
#include "app/desktop/look.h"
#include "app/widgets/picturebox.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmabout.h"
#include "app/windows/frmmain.h"
#include "fakemsgbox.h"
#include "testproxy.h"
#include "testserver.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds count rows named prefix plus index, each with a link made the same way; the date's last
// digit cycles through 1 to 9, so i = 10 gives 2.
QList<ResultRow> rowsOf(const QString &prefix, int count)
{
    QList<ResultRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({prefix + QString::number(i), u"电影"_s, u"2024-01-0"_s + QString::number(i % 9 + 1),
                     u"http://e.example/"_s + prefix + QString::number(i)});
    return rows;
}

// Lists row names in model order, which lets tests check how rows from different engines are
// grouped.
QStringList names(const ResultModel *model)
{
    QStringList result;
    for (const ResultRow &row : model->rows())
        result.append(row.name);
    return result;
}

} // namespace

// The main window: its controls as drawn, its keyboard, the result list, and
// the shell's own buttons.
class TestFrmMain : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void placesAndCaptions_data();
    void placesAndCaptions();
    void blueLabels_data();
    void blueLabels();
    void detailPageControls();
    void resultList();
    void tabOrder();
    void accessKeys();
    void enterInKeywordBoxDoesNotSearch();
    void searchEmptiesListAndPassesKeywordAsTyped_data();
    void searchEmptiesListAndPassesKeywordAsTyped();
    void searchProgress();
    void doubleClickOpensSelectedRow();
    void backShowsSearchPageUnchanged();
    void manyRows();
    void manyPlayEntries();
    void eventsHandedOn();

private:
    template <typename T = QWidget> T *control(const char *name) const
    {
        // Returns null when no child has that name or the child is not a T, so tests that use the
        // result right away rely on the control existing.
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }

    TestServer m_server;
};

void TestFrmMain::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setHandler([](const RecordedRequest &) { return TestResponse::html({}, 404); });
    testproxy::through(m_server);
    QVERIFY(makeFolder());
}

void TestFrmMain::init()
{
    QVERIFY(loadWindow());
}

void TestFrmMain::cleanup()
{
    closeWindow();
    delete FrmAbout::instance();
}

void TestFrmMain::window()
{
    QCOMPARE(m_window->windowTitle(), u"Morlavi V1.0.0118"_s);
    // The window's 673 pixels match Frame2's width of 10095 twips divided by 15; the height is two
    // pixels more than Frame2's 7935 / 15 = 529.
    QCOMPARE(m_window->size(), QSize(673, 531));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The icon is the program's picture and its twice-as-large form, kept
    // decoded pixel for pixel.
    QList<QSize> sizes;
    for (const QString &name : {u"morlavi"_s, u"morlavi@2x"_s}) {
        const QImage picture = QImage(u":/images/"_s + name + u".png"_s).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!picture.isNull());
        QImage raw = look::rawPicture(u":/images/"_s + name + u".argb32"_s);
        // Qt reads a device pixel ratio of 2 from an "@2x" file name, so the raw picture is given
        // the same ratio before images are compared.
        raw.setDevicePixelRatio(picture.devicePixelRatio()); // the PNG's is taken from its name
        QCOMPARE(raw, picture);
        sizes.append(picture.size());
    }
    // The icon must carry exactly the two picture sizes, in the order loaded here.
    QCOMPARE(m_window->windowIcon().availableSizes(), sizes);
    QCOMPARE(m_window->font().family(), u"宋体"_s);
    // First shown at the centre of the screen.
    const QPoint centre = m_window->screen()->availableGeometry().center();
    const QPoint offset = m_window->frameGeometry().center() - centre;
    // Allows up to 4 pixels either way off centre; on failure the message shows the Manhattan
    // distance of the offset.
    QVERIFY2(qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4, qPrintable(QString::number(offset.manhattanLength())));
}

void TestFrmMain::placesAndCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");

    const auto row = [](const char *name, const char *container, QRect twips, const QString &caption) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(container) << twips << caption;
    };
    row("Frame2", "FrmMain", {0, 0, 10095, 7935}, {});
    row("Text1", "Frame2", {120, 240, 6135, 270}, {});
    row("Command2", "Frame2", {6360, 180, 1215, 375}, u"全局搜索"_s);
    row("Command3", "Frame2", {7680, 180, 1215, 375}, u"收藏夹"_s);
    row("Command5", "Frame2", {9000, 180, 975, 375}, u"关于(&A)"_s);
    row("ListView1", "Frame2", {120, 660, 9855, 6915}, {});
    row("Frame3", "FrmMain", {0, 0, 10095, 7935}, {});
    row("Image1", "Frame3", {240, 240, 2655, 3255}, {});
    row("Text2", "Frame3", {3120, 600, 6735, 2895}, {});
    row("List1", "Frame3", {240, 3960, 7575, 1650}, {});
    row("Text3", "Frame3", {3960, 4560, 2655, 375}, u"Text3"_s);
    row("List2", "Frame3", {240, 6120, 7575, 1650}, {});
    row("Frame4", "Frame3", {7920, 3840, 2055, 3975}, {});
    row("Command1_0", "Frame4", {120, 240, 1815, 495}, u"加入收藏夹"_s);
    row("Command1_1", "Frame4", {120, 840, 1815, 495}, u"播放列表生成"_s);
    row("Command4", "Frame4", {120, 3360, 1815, 495}, u"返回(&B)"_s);
}

void TestFrmMain::placesAndCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);

    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    // Checks the parent by object name, so each control must sit in the named frame and not merely
    // somewhere inside the window.
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(!button->isDefault());
        // Neither default nor auto-default is allowed on any button in the table.
        QVERIFY(!button->autoDefault());
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QCOMPARE(edit->text(), caption);
    }
}

void TestFrmMain::blueLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QPoint>("twips");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("large");

    QTest::newRow("Label5") << u"Label5"_s << u"Frame2"_s << QPoint(120, 7650) << u"提示：搜索资源 > 选择资源双击解析"_s
                            << false;
    QTest::newRow("Label3") << u"Label3"_s << u"Frame3"_s << QPoint(3120, 240) << u"标题"_s << true;
    QTest::newRow("Label4_0") << u"Label4_0"_s << u"Frame3"_s << QPoint(240, 3615)
                              << u"播放源①   (网页播放专用  双击复制地址)"_s << true;
    QTest::newRow("Label4_1") << u"Label4_1"_s << u"Frame3"_s << QPoint(240, 5775)
                              << u"播放源②   (播放器专用  双击复制地址)"_s << true;
}

// Blue labels sit where drawn and take the size of their text, also when a
// new text comes later.
void TestFrmMain::blueLabels()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QPoint, twips);
    QFETCH(QString, caption);
    QFETCH(bool, large);

    auto *label = m_window->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->parentWidget()->objectName(), container);
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->pos(), QPoint(twips.x() / 15, twips.y() / 15));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->font().family(), u"宋体"_s);
    // Large labels use 10.5 point and the search page hint uses 9 point; all of them use the same
    // font family.
    QCOMPARE(label->font().pointSizeF(), large ? 10.5 : 9.0);
    QCOMPARE(label->size(), label->sizeHint());

    // A new text, given while the page is shown or hidden, resizes the label.
    label->setText(caption + caption + caption);
    if (!label->isVisible())
        m_window->showDetailPage();
    QTRY_COMPARE(label->size(), label->sizeHint());
    // The text is tripled, so the width must reach at least twice the original caption's advance;
    // this proves the label grew rather than kept its first size.
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(caption) * 2);
    QCOMPARE(label->pos(), QPoint(twips.x() / 15, twips.y() / 15));
}

void TestFrmMain::detailPageControls()
{
    auto *text2 = control<QPlainTextEdit>("Text2");
    QVERIFY(text2->isReadOnly());
    QCOMPARE(text2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(text2->toPlainText().isEmpty());

    auto *image = control<PictureBox>("Image1");
    QCOMPARE(image->frameShape(), QFrame::Box);
    QVERIFY(!image->hasPicture());

    // The copy box is there, but List1 covers it whole and Tab never
    // reaches it.
    m_window->showDetailPage();
    auto *text3 = control<QLineEdit>("Text3");
    auto *list1 = control<PlayList>("List1");
    QVERIFY(list1->geometry().contains(text3->geometry()));
    QCOMPARE(text3->focusPolicy(), Qt::NoFocus);
    for (const QPoint corner :
         {text3->geometry().topLeft(), text3->geometry().center(), text3->geometry().bottomRight()}) {
        QWidget *onTop = control("Frame3")->childAt(corner);
        QVERIFY(onTop);
        // childAt gives the topmost widget under the point; List1 or one of its children, such as
        // its viewport, must be found at each of the three points, so Text3 is fully covered.
        QVERIFY(onTop == list1 || list1->isAncestorOf(onTop));
    }
}

void TestFrmMain::resultList()
{
    auto *view = control<QTableView>("ListView1");
    QCOMPARE(view->model(), m_window->resultModel());
    QCOMPARE(view->model()->columnCount(), 4);
    const QStringList headers{u"资源名称"_s, u"影片类别"_s, u"更新时间"_s, u"链接地址"_s};
    // Column 3 has width 0 and is hidden, so its visual rect is empty while its data can still be
    // read.
    const QList<int> widths{333, 133, 173, 0};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(view->model()->headerData(column, Qt::Horizontal).toString(), headers.at(column));
        QCOMPARE(view->columnWidth(column), widths.at(column));
    }
    // The link column is held but never seen.
    QVERIFY(view->isColumnHidden(3));
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(view->showGrid());
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(view->verticalHeader()->isHidden());

    m_window->onEngineRows(0, rowsOf(u"a"_s, 3));
    const QModelIndex link = view->model()->index(1, 3);
    QCOMPARE(link.data().toString(), u"http://e.example/a1"_s);
    QVERIFY(!(view->model()->flags(link) & Qt::ItemIsEditable));
    // The empty visual rect shows that the link column is kept in the model but never drawn.
    QVERIFY(view->visualRect(link).isEmpty());

    // A double-click never edits the text in place.
    const QModelIndex name = view->model()->index(1, 0);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(name).center());
    // An in-place editor would appear as a line edit inside the viewport, so none must be found
    // and the name stays "a1".
    QVERIFY(view->viewport()->findChildren<QLineEdit *>().isEmpty());
    QCOMPARE(name.data().toString(), u"a1"_s);
}

void TestFrmMain::tabOrder()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    // Command2 must hold focus as soon as the window is active.
    QCOMPARE(QApplication::focusWidget()->objectName(), u"Command2"_s);

    // Presses Tab from the focused widget steps times and records each widget that receives focus.
    const auto walk = [this](int steps) {
        QStringList seen;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen.append(QApplication::focusWidget()->objectName());
        }
        return seen;
    };
    // The buttons added beside the design's controls come last.
    QCOMPARE(walk(7), (QStringList{u"Text1"_s, u"ListView1"_s, u"Command3"_s, u"Command5"_s, u"sourcesButton"_s,
                                   u"mergeButton"_s, u"Command2"_s}));

    m_window->showDetailPage();
    control("Text2")->setFocus();
    QCOMPARE(walk(6),
             (QStringList{u"List1"_s, u"List2"_s, u"Command4"_s, u"Command1_0"_s, u"Command1_1"_s, u"Text2"_s}));
}

void TestFrmMain::accessKeys()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));

    // Alt+A fires the about button's access key; the window opens through the event loop, hence
    // the wait.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(FrmAbout::instance());
    QVERIFY(FrmAbout::instance()->isVisible());
    delete FrmAbout::instance();

    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    m_window->showDetailPage();
    // Alt+B fires the back button and takes the window from the detail page back to the search
    // page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
    QTRY_VERIFY(!m_window->isDetailPageShown());
    QVERIFY(control("Frame2")->isVisible());
}

void TestFrmMain::enterInKeywordBoxDoesNotSearch()
{
    m_window->onEngineRows(1, rowsOf(u"old"_s, 5));
    QTest::keyClicks(control("Text1"), u"abc"_s);
    QTest::keyClick(control("Text1"), Qt::Key_Return);
    QTest::keyClick(control("Text1"), Qt::Key_Enter);
    // A search would have emptied the list and shown its progress.
    QCOMPARE(m_window->resultModel()->rowCount(), 5);
    QVERIFY(!m_window->isSearchProgressShown());
}

void TestFrmMain::searchEmptiesListAndPassesKeywordAsTyped_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::newRow("chinese with spaces") << u"  流浪 地球 "_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("markup and quotes") << u"<a href=\"x\">&amp;"_s;
}

void TestFrmMain::searchEmptiesListAndPassesKeywordAsTyped()
{
    QFETCH(QString, keyword);
    m_window->onEngineRows(1, rowsOf(u"old"_s, 5));
    auto *text1 = control<QLineEdit>("Text1");
    // The keyword cases cover leading and trailing spaces, an empty string, and markup with quotes
    // and an entity, each of which must come through unchanged.
    text1->setText(keyword);

    m_server.clearRequests();
    QTest::mouseClick(control("Command2"), Qt::LeftButton);
    // Clicking search empties the list at once, before any engine has answered.
    QCOMPARE(m_window->resultModel()->rowCount(), 0);
    QVERIFY(m_window->isSearchProgressShown());

    // Engine 0's form body is "wd=" and the keyword, encoded.
    const auto engine0Body = [this]() -> std::optional<QByteArray> {
        for (const RecordedRequest &request : m_server.requests()) {
            if (request.host == u"zy0.example"_s)
                return request.body;
        }
        return std::nullopt;
    };
    // Requests go out asynchronously, so this waits until engine 0's request has been recorded.
    QTRY_VERIFY(engine0Body().has_value());
    QByteArray encoded = engine0Body()->mid(3);
    // Form encoding writes spaces as '+', which fromPercentEncoding leaves as they are, so they
    // are turned back into spaces first.
    encoded.replace('+', ' ');
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(encoded)), keyword);
    // The box must still show exactly what was typed after the search.
    QCOMPARE(text1->text(), keyword);
}

// The foot of the search page counts the engines that answered and the hits
// so far while a search runs, and the search button stays usable.
void TestFrmMain::searchProgress()
{
    auto *progress = control("searchProgress");
    auto *bar = control<QProgressBar>("searchProgressBar");
    auto *text = control<QLabel>("searchProgressText");
    QVERIFY(progress && bar && text);
    QVERIFY(!progress->isVisible());
    QCOMPARE(progress->parentWidget(), control("Frame2"));
    // The progress area sits to the right of the Label5 hint on the search page.
    QVERIFY(progress->geometry().left() > control("Label5")->geometry().right());
    QCOMPARE(progress->focusPolicy(), Qt::NoFocus);

    QTest::mouseClick(control("Command2"), Qt::LeftButton);
    QVERIFY(progress->isVisible());
    QCOMPARE(bar->value(), 0);
    // The maximum of 4 is the number of engines; the bar counts engines that have answered, not
    // rows.
    QCOMPARE(bar->maximum(), 4);
    QCOMPARE(text->text(), u"引擎 0/4，结果 0 条"_s);

    m_window->onEngineRows(2, rowsOf(u"c"_s, 2));
    m_window->onEngineAnswered(2, 2);
    m_window->onEngineAnswered(0, 0);
    m_window->onEngineRows(1, rowsOf(u"b"_s, 3));
    m_window->onEngineAnswered(1, 3);
    // Engines 2, 0 and 1 answered, so the bar is 3; rows are 2 from engine 2 plus 3 from engine 1,
    // which makes 5.
    QCOMPARE(bar->value(), 3);
    QCOMPARE(text->text(), u"引擎 3/4，结果 5 条"_s);
    // Groups stand in engine order, whatever order they came in.
    QCOMPARE(names(m_window->resultModel()), (QStringList{u"b0"_s, u"b1"_s, u"b2"_s, u"c0"_s, u"c1"_s}));
    QVERIFY(control("Command2")->isEnabled());

    // An engine that answers twice is counted once.
    m_window->onEngineAnswered(1, 3);
    // A second answer from engine 1 does not move the bar past 3.
    QCOMPARE(bar->value(), 3);

    m_window->onEngineAnswered(3, 0);
    m_window->onSearchFinished();
    QVERIFY(!progress->isVisible());
    // Finishing hides the progress but keeps the rows found.
    QCOMPARE(m_window->resultModel()->rowCount(), 5);

    // A new search starts counting afresh.
    QTest::mouseClick(control("Command2"), Qt::LeftButton);
    QVERIFY(progress->isVisible());
    QCOMPARE(text->text(), u"引擎 0/4，结果 0 条"_s);
}

void TestFrmMain::doubleClickOpensSelectedRow()
{
    auto *view = control<QTableView>("ListView1");
    m_window->onEngineRows(2, rowsOf(u"c"_s, 4));

    const QRect rect = view->visualRect(view->model()->index(2, 1));
    // The single click selects row 2 before the double-click opens it, so the opened record
    // belongs to the selected row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(control<QLabel>("Label3")->text(), u"c2"_s);
    QCOMPARE(m_window->currentRecord(), m_window->resultModel()->row(2).recordLine());
    // Exactly one row stays selected after opening.
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);

    // Rows of a lower engine that arrive later push the selected row down;
    // the selection goes with it.
    m_window->onEngineRows(1, rowsOf(u"b"_s, 2));
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    // Engine 1's two rows are placed above engine 2's, so the selected row moves from index 2 to 4
    // and still holds "c2".
    QCOMPARE(selected.first().row(), 4);
    QCOMPARE(m_window->resultModel()->row(4).name, u"c2"_s);
}

void TestFrmMain::backShowsSearchPageUnchanged()
{
    m_window->onEngineRows(0, rowsOf(u"a"_s, 3));
    control<PlayList>("List1")->addItem(u"第1集$http://v.example/1.m3u8"_s);
    control<QPlainTextEdit>("Text2")->setPlainText(u"简介"_s);
    m_window->showDetailPage();
    QVERIFY(control("Frame3")->isVisible());
    QVERIFY(!control("Frame2")->isVisible());

    QTest::mouseClick(control("Command4"), Qt::LeftButton);
    QVERIFY(control("Frame2")->isVisible());
    QVERIFY(!control("Frame3")->isVisible());
    // Going back changes neither the result list nor the detail page contents.
    QCOMPARE(m_window->resultModel()->rowCount(), 3);
    QCOMPARE(control<PlayList>("List1")->count(), 1);
    QCOMPARE(control<QPlainTextEdit>("Text2")->toPlainText(), u"简介"_s);
}

void TestFrmMain::manyRows()
{
    auto *view = control<QTableView>("ListView1");
    // Engine 3's 20000 rows arrive first; engine 0's 10 rows are then placed above them, so the
    // last index, 20009, holds "d19999".
    m_window->onEngineRows(3, rowsOf(u"d"_s, 20000));
    m_window->onEngineRows(0, rowsOf(u"a"_s, 10));
    QCOMPARE(view->model()->rowCount(), 20010);
    view->scrollToBottom();
    // The row two pixels above the viewport's bottom must be near the end, which shows that
    // scrolling reached the bottom of all 20010 rows.
    QVERIFY(view->rowAt(view->viewport()->height() - 2) > 19000);
    QCOMPARE(m_window->resultModel()->row(20009).name, u"d19999"_s);
    QCOMPARE(m_window->resultModel()->row(0).name, u"a0"_s);
}

// A long list of play entries is laid out to its end, and its widest entry
// can be scrolled to.
void TestFrmMain::manyPlayEntries()
{
    auto *list = control<PlayList>("List1");
    QStringList entries;
    for (int i = 0; i < 20000; ++i)
        entries.append(u"第%1集$http://v.example/%1.m3u8"_s.arg(i));
    // 400 slashes make entry 12345 the widest, so a horizontal scroll bar is needed.
    entries[12345] += u"/"_s.repeated(400);
    list->addItems(entries);
    m_window->showDetailPage();
    QCOMPARE(list->count(), 20000);
    QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);
    // QTRY_VERIFY evaluates this expression again on each try, so the list scrolls to the bottom
    // again after each layout pass until the last entry lies wholly inside the viewport.
    QTRY_VERIFY([list] {
        list->scrollToBottom();
        const QRect last = list->visualRect(list->indexOf(19999));
        return !last.isEmpty() && last.top() >= 0 && last.bottom() < list->viewport()->height();
    }());
    QCOMPARE(list->entry(19999), u"第19999集$http://v.example/19999.m3u8"_s);
}

// The buttons and double-clicks reach their flows: each flow's first message
// box shows.
void TestFrmMain::eventsHandedOn()
{
    QTest::mouseClick(control("Command3"), Qt::LeftButton);
    QCOMPARE(m_boxes->shown.size(), 1);
    // With no favourites saved, the favourites button shows only this box.
    QCOMPARE(m_boxes->shown.last().text, u"您的收藏夹是空的!"_s);

    // Nothing announced: the hint caption has no address to copy.
    QGuiApplication::clipboard()->setText(u"before"_s);
    QTest::mouseDClick(control("Label5"), Qt::LeftButton);
    // The clipboard keeps its earlier text, so double-clicking the hint copied nothing.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);

    m_window->onEngineRows(0, rowsOf(u"a"_s, 1));
    m_window->openHit(0);
    m_window->showDetailPage();
    // The playlist question is answered No, so that flow stops after its first box.
    m_boxes->answers = {MsgBox::Answer::No};
    QTest::mouseClick(control("Command1_1"), Qt::LeftButton);
    QCOMPARE(m_boxes->shown.size(), 2);
    QCOMPARE(m_boxes->shown.last().text, u"生成的播放列表仅适用于[Potplayer]播放器，是否继续?"_s);
    QTest::mouseClick(control("Command1_0"), Qt::LeftButton);
    QCOMPARE(m_boxes->shown.size(), 3);
    QCOMPARE(m_boxes->shown.last().text, u"您的影片已成功收录到了收藏夹中。"_s);

    auto *list1 = control<PlayList>("List1");
    list1->addItem(u"第1集$http://v.example/1.m3u8"_s);
    const auto doubleClick = [list1] {
        // Clicks at the centre of the first entry; the single click selects it before the
        // double-click.
        const QPoint at = list1->visualRect(list1->indexOf(0)).center();
        QTest::mouseClick(list1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list1->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick();
    // Only the part after the '$' is copied, and a box confirms the copy.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"http://v.example/1.m3u8"_s);
    QCOMPARE(m_boxes->shown.last().text, u"复制成功"_s);

    // A long address is copied whole, and the copy box shows all of it.
    const QString longAddress = u"http://v.example/"_s + u"x"_s.repeated(40000);
    list1->setEntries({u"第1集$"_s + longAddress});
    doubleClick();
    QCOMPARE(QGuiApplication::clipboard()->text(), longAddress);
    // A 40000-character address is copied whole and shown whole in Text3.
    QCOMPARE(control<QLineEdit>("Text3")->text(), longAddress);
}

QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
