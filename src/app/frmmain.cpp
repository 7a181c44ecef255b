/*
 * Builds and drives the main window: a search page and a detail page that share the same area,
 * switched by hiding one of them. Buttons emit the window's own signals, which are connected back
 * to its slots. A search goes from `searchRequested` to `SearchDriver`, whose `engineRows` and
 * `engineAnswered` fill the `ResultModel` and the progress. Double-clicking a hit opens it through
 * `HitOpener`; its page fills the detail page while `PosterFetch` brings the picture. After `load`
 * shows the window, a two-step download of the version notice runs once, started by the first
 * paint or a timer.
 */
#include "frmmain.h"

#include "autosizelabel.h"
#include "frmabout.h"
#include "look.h"
#include "msgbox.h"
#include "picturebox.h"
#include "resultmodel.h"
#include "skinkit.h"
#include "twips.h"

#include "picturedecoder.h"

#include "detail/hitopener.h"
#include "detail/posterfetch.h"
#include "library/copying.h"
#include "library/favourites.h"
#include "library/playlist.h"
#include "text/charset.h"
#include "net/netpolicy.h"
#include "net/notice.h"
#include "net/urldownload.h"
#include "search/searchdriver.h"
#include "text/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <bit>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The progress bar runs from 0 to this count, and `m_enginesAnswered` keeps one bit for each
// engine below it.
constexpr int kEngineCount = 4;
// Play entries laid out per turn of the event loop.
constexpr int kPlayEntryBatch = 200;

// The window as drawn, in twips. The first line is the inner area of the
// window itself.
constexpr Placement kLayout[] = {
    {"FrmMain", {0, 0, 10095, 7965}},
    // Search page
    {"Frame2", {0, 0, 10095, 7935}},
    {"Text1", {120, 240, 6135, 270}},
    {"Command2", {6360, 180, 1215, 375}},
    {"Command3", {7680, 180, 1215, 375}},
    {"Command5", {9000, 180, 975, 375}},
    {"ListView1", {120, 660, 9855, 6915}},
    {"Label5", {120, 7680, 2970, 180}},
    {"searchProgress", {6360, 7635, 3615, 270}},
    // Detail page
    {"Frame3", {0, 0, 10095, 7935}},
    {"Image1", {240, 240, 2655, 3255}},
    {"Label3", {3120, 240, 420, 210}},
    {"Text2", {3120, 600, 6735, 2895}},
    {"Label4_0", {240, 3720, 4095, 210}},
    {"List1", {240, 3960, 7575, 1650}},
    {"Text3", {3960, 4560, 2655, 375}},
    {"Label4_1", {240, 5880, 3885, 210}},
    {"List2", {240, 6120, 7575, 1650}},
    {"Frame4", {7920, 3840, 2055, 3975}},
    {"Command1_0", {120, 240, 1815, 495}},
    {"Command1_1", {120, 840, 1815, 495}},
    {"Command4", {120, 3360, 1815, 495}},
};


QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // No default button anywhere: Enter in the keyword box searches nothing.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// The two pages are borderless frames placed over the same area; only one of them is visible at a
// time.
QFrame *page(const char *name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// A list of play entries. A page may hold tens of thousands of them, and
// measuring that many lines takes long: the list lays them out a batch at a
// time between the window's other events, so the window stays responsive
// while a long list fills up. Every entry keeps its own width, so a long
// address can still be scrolled to.
void playEntryList(QListWidget *list)
{
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(kPlayEntryBatch);
}

} // namespace

QString FrmMain::caption()
{
    // The title is the fixed program name followed by `notice::kOwnVersion`, the same string
    // `readNotice` compares with the server's version.
    return u"Morlavi V"_s + notice::kOwnVersion;
}

FrmMain::FrmMain(const QString &programFolder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_folder(programFolder), m_model(new ResultModel(this))
{
    look::initResources();
    setObjectName(u"FrmMain"_s);
    setWindowTitle(caption());
    setWindowIcon(look::programIcon());
    setFont(look::songTi(look::kBasePoints));

    buildSearchPage();
    buildDetailPage();
    // `kLayout` names widgets from both pages, so both builders run first; the tab order is
    // chained once every widget exists.
    applyLayout(this, kLayout);
    look::fitLabels(this);
    chainTabOrder();

    // The window opens on the search page, with the progress hidden until a search starts.
    m_frame3->hide();
    m_searchProgress->hide();
    m_command2->setFocus();

    // The workers are owned by the window and cancelled in its destructor.
    m_search = new SearchDriver(this);
    m_opener = new HitOpener(this);
    m_poster = new PosterFetch(this);
    // Buttons and lists only emit the window's signals; these connections route every signal to
    // its handler, so pressing a button and emitting its signal take the same path.
    connect(this, &FrmMain::searchRequested, this, &FrmMain::GlobalSearch);
    connect(m_search, &SearchDriver::engineRows, this, &FrmMain::onEngineRows);
    connect(m_search, &SearchDriver::engineAnswered, this, &FrmMain::onEngineAnswered);
    connect(m_search, &SearchDriver::searchFinished, this, &FrmMain::onSearchFinished);
    connect(this, &FrmMain::openHitRequested, this, &FrmMain::openHit);
    // The link and address passed with each answer are ignored; `openHit` cancels the earlier
    // opening and poster fetch before starting a new one.
    connect(m_opener, &HitOpener::opened, this,
            [this](const QString &, const DetailPage &page) { applyDetailPage(page); });
    connect(m_poster, &PosterFetch::fetched, this,
            [this](const QString &, const QByteArray &bytes) { m_image1->setPicture(decodePicture(bytes)); });
    connect(this, &FrmMain::command1Clicked, this, &FrmMain::onCommand1);
    connect(this, &FrmMain::favouritesRequested, this, &FrmMain::showFavourites);
    connect(this, &FrmMain::list1DoubleClicked, this, [this] { copyPlayEntry(m_list1); });
    connect(this, &FrmMain::list2DoubleClicked, this, [this] { copyPlayEntry(m_list2); });
    connect(this, &FrmMain::label5DoubleClicked, this, &FrmMain::copyUpdateAddress);
}

FrmMain::~FrmMain()
{
    // Pending downloads, the search, the opening and the poster fetch are cancelled before the
    // window's child objects are destroyed.
    if (m_noticeDownload)
        m_noticeDownload->cancel();
    m_search->cancel();
    m_opener->cancel();
    m_poster->cancel();
}

void FrmMain::buildSearchPage()
{
    m_frame2 = page("Frame2", this);

    m_text1 = new QLineEdit(m_frame2);
    m_text1->setObjectName(u"Text1"_s);
    m_text1->setAlignment(Qt::AlignCenter);

    m_command2 = button("Command2", u"全局搜索"_s, m_frame2);
    m_command3 = button("Command3", u"收藏夹"_s, m_frame2);
    m_command5 = button("Command5", u"关于(&A)"_s, m_frame2);

    m_listView1 = new QTableView(m_frame2);
    m_listView1->setObjectName(u"ListView1"_s);
    m_listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView1->setWordWrap(false);
    m_listView1->setCornerButtonEnabled(false);
    m_listView1->setTabKeyNavigation(false);
    m_listView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row has the same height, so even tens of thousands of rows show
    // at once.
    QHeaderView *rows = m_listView1->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Example: with a font 12 pixels high, each row is 18 pixels.
    rows->setDefaultSectionSize(m_listView1->fontMetrics().height() + 6);
    QHeaderView *columns = m_listView1->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    // A minimum width of zero lets `setupResultList` give a column width 0.
    columns->setMinimumSectionSize(0);

    m_label5 = look::blueLabel("Label5", QString::fromUtf16(copying::kHintCaption), m_frame2);

    // The search's progress: engines answered and hits so far, then a bar.
    m_searchProgress = new QWidget(m_frame2);
    m_searchProgress->setObjectName(u"searchProgress"_s);
    m_searchProgressText = new QLabel(m_searchProgress);
    m_searchProgressText->setObjectName(u"searchProgressText"_s);
    m_searchProgressBar = new QProgressBar(m_searchProgress);
    m_searchProgressBar->setObjectName(u"searchProgressBar"_s);
    // The bar shows answered engines, from 0 to `kEngineCount`.
    m_searchProgressBar->setRange(0, kEngineCount);
    m_searchProgressBar->setTextVisible(false);
    m_searchProgressBar->setFocusPolicy(Qt::NoFocus);
    auto *progressLayout = new QHBoxLayout(m_searchProgress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(m_searchProgressText, 0, Qt::AlignRight | Qt::AlignVCenter);
    progressLayout->addWidget(m_searchProgressBar, 1);

    connect(m_command2, &QPushButton::clicked, this, &FrmMain::onSearchClicked);
    connect(m_command3, &QPushButton::clicked, this, &FrmMain::favouritesRequested);
    connect(m_command5, &QPushButton::clicked, this, [] { FrmAbout::showAbout(); });
    // The selected row wins; the clicked index is used only when nothing is selected, and a
    // double-click on no row with no selection does nothing.
    connect(m_listView1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const QModelIndexList selected = m_listView1->selectionModel()->selectedRows();
        if (!selected.isEmpty())
            Q_EMIT openHitRequested(selected.first().row());
        else if (index.isValid())
            Q_EMIT openHitRequested(index.row());
    });
    connect(m_label5, &AutoSizeLabel::doubleClicked, this, &FrmMain::label5DoubleClicked);
}

void FrmMain::buildDetailPage()
{
    m_frame3 = page("Frame3", this);

    m_image1 = new PictureBox(m_frame3);
    m_image1->setObjectName(u"Image1"_s);
    m_image1->setSingleBorder(true);

    m_label3 = look::blueLabel("Label3", u"标题"_s, m_frame3);
    m_label3->setFont(look::songTi(look::kLargePoints));

    m_text2 = new QPlainTextEdit(m_frame3);
    m_text2->setObjectName(u"Text2"_s);
    m_text2->setReadOnly(true);
    m_text2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text2->setFocusPolicy(Qt::StrongFocus);
    m_text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text2->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    m_label4[0] = look::blueLabel("Label4_0", u"播放源①   (网页播放专用  双击复制地址)"_s, m_frame3);
    m_label4[0]->setFont(look::songTi(look::kLargePoints));

    // The copy box lies under List1, which is made after it and so covers it.
    m_text3 = new QLineEdit(u"Text3"_s, m_frame3);
    m_text3->setObjectName(u"Text3"_s);
    // The copy box never takes focus; `copyToClipboard` passes every copied text through it.
    m_text3->setFocusPolicy(Qt::NoFocus);

    m_list1 = new QListWidget(m_frame3);
    m_list1->setObjectName(u"List1"_s);
    playEntryList(m_list1);

    m_label4[1] = look::blueLabel("Label4_1", u"播放源②   (播放器专用  双击复制地址)"_s, m_frame3);
    m_label4[1]->setFont(look::songTi(look::kLargePoints));

    m_list2 = new QListWidget(m_frame3);
    m_list2->setObjectName(u"List2"_s);
    playEntryList(m_list2);

    m_frame4 = new QFrame(m_frame3);
    m_frame4->setObjectName(u"Frame4"_s);
    m_frame4->setFrameShape(QFrame::StyledPanel);
    m_frame4->setFrameShadow(QFrame::Sunken);

    m_command1[0] = button("Command1_0", u"加入收藏夹"_s, m_frame4);
    m_command1[1] = button("Command1_1", u"播放列表生成"_s, m_frame4);
    m_command4 = button("Command4", u"返回(&B)"_s, m_frame4);

    // Each of the two buttons emits `command1Clicked` with its own index: 0 adds to favourites and
    // 1 writes the playlist, as `onCommand1` decides.
    for (int index = 0; index < 2; ++index)
        connect(m_command1[index], &QPushButton::clicked, this, [this, index] { Q_EMIT command1Clicked(index); });
    connect(m_command4, &QPushButton::clicked, this, &FrmMain::showSearchPage);
    connect(m_list1, &QListWidget::itemDoubleClicked, this, &FrmMain::list1DoubleClicked);
    connect(m_list2, &QListWidget::itemDoubleClicked, this, &FrmMain::list2DoubleClicked);
}

void FrmMain::chainTabOrder()
{
    // Tab moves through the search page first and then the detail page; chaining each neighbouring
    // pair makes 10 links for these 11 widgets.
    const QWidget *const order[] = {m_command2, m_text1,  m_listView1, m_command3,   m_command5,  m_text2,
                                    m_list1,    m_list2,  m_command4,  m_command1[0], m_command1[1]};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget *>(order[i - 1]), const_cast<QWidget *>(order[i]));
}

QString FrmMain::programPath(const QString &name) const
{
    // Example: a folder of `/app` and the name `List` give `/app/List`.
    return m_folder + u'/' + name;
}

void FrmMain::load()
{
    // The folder is prepared before the skin is attached, because `attachSkin` is given the two
    // files `prepareProgramFolder` may have just written.
    prepareProgramFolder();
    attachSkin(programPath(u"SkinH.dll"_s), programPath(u"Skin.she"_s));
    centreOnScreen();
    show();
    setupResultList();
    // The notice check starts at whichever comes first, a paint of the window or the
    // `kNoticeLatestMs` timer; `m_noticePending` makes the later of the two do nothing.
    m_noticePending = true;
    QTimer::singleShot(kNoticeLatestMs, this, &FrmMain::startPendingNotice);
}

bool FrmMain::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && m_noticePending) {
        // From the next turn of the event loop: the paint ends first.
        QMetaObject::invokeMethod(this, &FrmMain::startPendingNotice, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void FrmMain::startPendingNotice()
{
    // `std::exchange` clears the flag and returns its old value, so only the first caller runs
    // `CheckNotice`; calls queued by later paints find the flag false.
    if (std::exchange(m_noticePending, false))
        CheckNotice();
}

// An entry of either kind counts as present and is never touched; what
// cannot be made is done without.
void FrmMain::prepareProgramFolder()
{
    const QString list = programPath(u"List"_s);
    if (!QFileInfo::exists(list))
        QDir().mkdir(list);
    const QString library = programPath(u"SkinH.dll"_s);
    if (!QFileInfo::exists(library))
        (void)textfile::SaveResource(library, 101);
    const QString skin = programPath(u"Skin.she"_s);
    if (!QFileInfo::exists(skin))
        (void)textfile::SaveResource(skin, 102);
}

void FrmMain::centreOnScreen()
{
    // The window's own screen is used, falling back to the primary screen; with neither, the
    // window is not moved.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Example: for an available area of 1920×1040 at the origin, `QRect::center` is (959, 519), so
    // a 673×531 window moves to (623, 254).
    move(available.center() - QPoint(width() / 2, height() / 2));
}

// A report view of the four columns: whole rows selected, grid lines drawn,
// one row at a time, no editing in place.
void FrmMain::setupResultList()
{
    // The model is cleared each time, but `setModel` is called only when the view does not already
    // have it, so calling this again does not reattach it.
    m_model->clear();
    if (m_listView1->model() != m_model)
        m_listView1->setModel(m_model);
    m_listView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView1->setShowGrid(true);
    m_listView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *columns = m_listView1->horizontalHeader();
    for (int column = 0; column < ResultModel::ColumnCount; ++column) {
        const int width = twipsToPixels(ResultModel::kColumns[column].widthTwips);
        m_listView1->setColumnWidth(column, width);
        // A column whose twips width converts to 0 pixels is fixed and hidden, so the user cannot
        // drag it open.
        if (width == 0) {
            columns->setSectionResizeMode(column, QHeaderView::Fixed);
            m_listView1->setColumnHidden(column, true);
        }
    }
}

void FrmMain::showSearchPage()
{
    m_frame2->show();
    m_frame3->hide();
}

void FrmMain::showDetailPage()
{
    m_frame3->show();
    m_frame2->hide();
}

bool FrmMain::isDetailPageShown() const
{
    return !m_frame3->isHidden();
}

// ---- Search

void FrmMain::onSearchClicked()
{
    // A new search starts from an empty list and a cleared engine mask, so the progress reads 0 of
    // 4 engines before any engine answers.
    m_model->clear();
    m_enginesAnswered = 0;
    updateSearchProgress();
    m_searchProgress->show();
    Q_EMIT searchRequested(m_text1->text());
}

void FrmMain::onEngineRows(int engine, const QList<ResultRow> &rows)
{
    m_model->setEngineRows(engine, rows);
    updateSearchProgress();
}

void FrmMain::onEngineAnswered(int engine, int rowCount)
{
    Q_UNUSED(rowCount);
    // Each engine sets its own bit, so an engine that answers twice counts once; an index outside
    // 0 to 3 adds nothing but still refreshes the text.
    if (engine >= 0 && engine < kEngineCount)
        m_enginesAnswered |= 1u << engine;
    updateSearchProgress();
}

void FrmMain::onSearchFinished()
{
    m_searchProgress->hide();
}

bool FrmMain::isSearchProgressShown() const
{
    return !m_searchProgress->isHidden();
}

void FrmMain::updateSearchProgress()
{
    // `std::popcount` counts the set bits: a mask of `0b1011` means 3 engines have answered.
    const int answered = std::popcount(m_enginesAnswered);
    m_searchProgressBar->setValue(answered);
    // The result count is the model's current row count, so the text also grows as rows arrive
    // through `onEngineRows`.
    m_searchProgressText->setText(u"引擎 %1/%2，结果 %3 条"_s.arg(answered).arg(kEngineCount).arg(m_model->rowCount()));
}

void FrmMain::GlobalSearch(const QString &keyword)
{
    m_search->GlobalSearch(keyword);
}

// ---- Opening a hit

void FrmMain::openHit(int row)
{
    // Both lists are emptied before anything else, even for a row that is then rejected.
    m_list1->clear();
    m_list2->clear();
    // A newer opening replaces whatever an older one still had coming.
    m_opener->cancel();
    m_poster->cancel();
    // An out-of-range row changes nothing further and stays on the current page.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const ResultRow hit = m_model->row(row);
    m_label3->setText(hit.name);
    // The record line is kept for `addToFavourites`. A hit with no link sets the title and this
    // record but opens nothing, so the detail page is not shown for it.
    m_currentRecord = hit.recordLine();
    if (hit.link.isEmpty())
        return;
    m_opener->open(hit.link);
}

void FrmMain::applyDetailPage(const DetailPage &page)
{
    // The page may show before its poster; until the poster comes, the
    // previous hit's picture is not shown with this hit.
    m_image1->clearPicture();
    // The poster is requested only after the old picture is cleared; `PosterFetch::fetched` later
    // sets the decoded picture.
    LoadPicture(page.posterUrl);
    m_text2->setPlainText(page.synopsis);
    // Entries are appended to the lists that `openHit` emptied.
    m_list1->addItems(page.source1);
    m_list2->addItems(page.source2);
    showDetailPage();
}

void FrmMain::LoadPicture(const QString &strFileName)
{
    m_poster->fetch(strFileName);
}

// ---- Favourites, playlist, copying

void FrmMain::onCommand1(int index)
{
    // Indexes other than 0 and 1 do nothing.
    if (index == 0)
        addToFavourites();
    else if (index == 1)
        writePlaylist();
}

void FrmMain::addToFavourites()
{
    const favourites::AddResult result = favourites::addRecord(m_folder, m_currentRecord);
    // Only the Added and Failed outcomes show a message; any other outcome is silent.
    if (result.outcome == favourites::AddOutcome::Added)
        MsgBox::show(this, u"您的影片已成功收录到了收藏夹中。"_s, u"系统提示"_s, MsgBox::Icon::Question);
    else if (result.outcome == favourites::AddOutcome::Failed)
        MsgBox::show(this, u"加入收藏夹失败。\r\n"_s + result.error, u"系统提示"_s, MsgBox::Icon::Warning);
}

void FrmMain::showFavourites()
{
    const std::optional<QList<ResultRow>> rows = favourites::readFavourites(m_folder);
    // When `readFavourites` gives nothing, the empty-favourites message is shown and the result
    // list keeps its current rows.
    if (!rows) {
        MsgBox::show(this, u"您的收藏夹是空的!"_s, u"系统提示"_s, MsgBox::Icon::Question);
        return;
    }
    // The list shows the favourites alone: a search still running would
    // otherwise add its rows to them.
    m_search->cancel();
    // This hides the progress for the cancelled search.
    onSearchFinished();
    m_model->setRows(*rows);
}

void FrmMain::writePlaylist()
{
    const MsgBox::Answer answer = MsgBox::show(this, u"生成的播放列表仅适用于[Potplayer]播放器，是否继续?"_s, u"提示"_s,
                                               MsgBox::Icon::Question, MsgBox::Buttons::YesNo);
    // Any answer but Yes, including closing the box, ends without writing anything.
    if (answer != MsgBox::Answer::Yes)
        return;
    QStringList entries;
    entries.reserve(m_list2->count());
    for (int i = 0; i < m_list2->count(); ++i)
        entries.append(m_list2->item(i)->text());
    // The playlist gets every entry of the second list, in list order, with the title label's text
    // passed alongside them.
    const Expected<QString> written = exportPlaylist(m_folder, m_label3->text(), entries);
    if (written)
        MsgBox::show(this, u"播放列表生成成功，已保存在当前目录的[List]文件夹里。"_s, u"系统提示"_s, MsgBox::Icon::Question);
    else
        MsgBox::show(this, u"播放列表生成失败。\r\n"_s + written.error().reason, u"系统提示"_s, MsgBox::Icon::Warning);
}

void FrmMain::copyPlayEntry(QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    // A double-click copies the current item only if that item is still selected. An entry with no
    // address gives neither a copy nor a message.
    if (!item || !item->isSelected())
        return;
    const std::optional<QString> address = copying::playEntryAddress(item->text());
    if (!address)
        return;
    copyToClipboard(*address);
    MsgBox::show(this, u"复制成功"_s, u"提示"_s, MsgBox::Icon::Question);
}

void FrmMain::copyUpdateAddress()
{
    const std::optional<QString> address = copying::updateAddressFromCaption(m_label5->text());
    if (address)
        copyToClipboard(*address);
}

void FrmMain::copyToClipboard(const QString &text)
{
    // The text passes through the hidden copy box, and the clipboard is cleared before it is set
    // from that box.
    m_text3->setText(text);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_text3->text());
}

// ---- Version notice

void FrmMain::CheckNotice()
{
    // A notice download that is still running is cancelled and scheduled for deletion before a new
    // check starts.
    if (m_noticeDownload) {
        m_noticeDownload->cancel();
        m_noticeDownload->deleteLater();
    }
    // The network manager is made once, on the first check, and both downloads use it.
    if (!m_net)
        m_net = net::makeManager(this);
    // The first page is asked for its own sake; what it says does not matter.
    auto *first = new UrlDownload(m_net, notice::kServer + notice::kFirstPage, notice::kChunkSize, this);
    m_noticeDownload = first;
    connect(first, &UrlDownload::finished, this, [this, first](const QByteArray &bytes) {
        first->deleteLater();
        (void)BytesToText(bytes, u"UTF-8"_s);
        fetchNoticePage();
    });
    first->start();
}

void FrmMain::fetchNoticePage()
{
    auto *page = new UrlDownload(m_net, notice::kServer + notice::kNoticePage, notice::kChunkSize, this);
    m_noticeDownload = page;
    connect(page, &UrlDownload::finished, this, [this, page](const QByteArray &bytes) {
        page->deleteLater();
        // The messages wait for the user: show them from the window's own
        // turn of the event loop, not from inside the download.
        QTimer::singleShot(0, this, [this, bytes] { readNotice(bytes); });
    });
    page->start();
}

void FrmMain::readNotice(const QByteArray &bytes)
{
    const Expected<QString> text = BytesToText(bytes, u"UTF-8"_s);
    // Bytes that do not decode as UTF-8, or a notice without a version, end the check without any
    // message.
    if (!text) {
        endNoticeCheck();
        return;
    }
    const Notice found = parseNotice(text.value());
    if (found.version.isEmpty()) {
        endNoticeCheck();
        return;
    }
    m_noticeVersion = found.version;
    m_noticeUrl = found.url;

    // `MsgBox::show` waits for the user, and the window may be closed and deleted meanwhile;
    // `alive` tells whether members can still be touched.
    const QPointer<FrmMain> alive(this);
    // Any version different from the program's own, older or newer, counts as an update. The hint
    // label then carries the update address, which double-clicking it copies.
    if (found.version != notice::kOwnVersion) {
        MsgBox::show(this, u"发现新的版本可以更新，"_s + found.text + u"\r\n下方将会出现更新按钮，点击后获取更新地址"_s,
                     u"系统提示"_s, MsgBox::Icon::Question, MsgBox::Buttons::Ok);
        if (!alive)
            return;
        m_label5->setText(copying::updateCaption(m_noticeUrl));
    } else {
        MsgBox::show(this, u"全局搜索引擎配置载入成功，"_s + u"当前可用引擎数【4】"_s);
        if (!alive)
            return;
    }
    endNoticeCheck();
}

void FrmMain::endNoticeCheck()
{
    // No download is tracked any more. `noticeCheckFinished` is emitted on every path where the
    // window survived the messages.
    m_noticeDownload = nullptr;
    Q_EMIT noticeCheckFinished();
}
