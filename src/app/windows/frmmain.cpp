/*
 * Builds the main window from two pages that take turns in one place: a search page with the
 * keyword box, the result list and the progress, and a detail page for one opened hit with its
 * poster, synopsis and two lists of play entries. The window owns the result model, hands its
 * widgets to helper objects (source book, search driver, hit opener, poster fetch, and the line,
 * play, update and notice flows) and connects their signals back. A search runs from the search
 * button through the driver, whose rows fill the model while the progress counts them. Opening a
 * row goes through the hit opener, whose page fills the detail page and starts the poster fetch.
 * The constructor only builds and wires; load() shows the window.
 */
#include "frmmain.h"

#include "app/desktop/look.h"
#include "app/desktop/memorytrim.h"
#include "app/desktop/msgbox.h"
#include "app/desktop/skinkit.h"
#include "app/flows/copyflows.h"
#include "app/flows/libraryflows.h"
#include "app/flows/lineflows.h"
#include "app/flows/noticeflows.h"
#include "app/flows/playflows.h"
#include "app/flows/searchsettings.h"
#include "app/flows/sourcebook.h"
#include "app/flows/updateflows.h"
#include "app/widgets/autosizelabel.h"
#include "app/widgets/enterkey.h"
#include "app/widgets/picturebox.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultlist.h"
#include "app/widgets/resultmodel.h"
#include "app/widgets/searchprogress.h"
#include "frmabout.h"
#include "frmmainlayout.h"
#include "proxysettingspage.h"
#include "settingswindow.h"
#include "sourceswindow.h"

#include "detail/hitopener.h"
#include "detail/posterfetch.h"
#include "library/copying.h"
#include "library/updates/favouriteupdates.h"
#include "net/netpolicy.h"
#include "net/network.h"
#include "net/notice.h"
#include "player/appsettings.h"
#include "player/playmode.h"
#include "search/searchdriver.h"
#include "sources/form/engines.h"
#include "sources/sourcekind.h"
#include "version.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <limits>

using namespace Qt::Literals::StringLiterals;

QString FrmMain::caption()
{
    return u"Morlavi V"_s + kProgramVersion;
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

    // Both pages must exist first, because PlayFlows is given their widgets.
    buildSearchPage();
    buildDetailPage();
    // The two lambdas read m_currentRecord and m_sourceBook when they are called, not now, so
    // PlayFlows always sees the current record and the current source list.
    m_play = new PlayFlows({.window = this,
                            .webSources = m_webSources,
                            .playerSources = m_playerSources,
                            .searchPage = m_searchPage,
                            .results = m_resultList,
                            .model = m_model,
                            .copyBox = m_copyBox,
                            .title = m_titleLabel,
                            .programFolder = m_folder.path(),
                            .historyButton = m_historyButton,
                            .currentRecord = [this] { return m_currentRecord; },
                            .sources = [this] { return m_sourceBook->sources(); }});
    connect(m_play, &PlayFlows::settingsWanted, this, &FrmMain::openSettings);
    // Placed only after both pages are built, so that every named widget exists to be positioned.
    applyLayout(this, frmMainLayout());
    // The detail page's labels are fitted once the window shows (see load()).
    look::fitLabels(m_searchPage);
    // Runs after all the widgets of both pages exist, because each one is chained to the next.
    chainTabOrder();

    // The window starts on the search page, with no progress or truncation note shown.
    m_detailPage->hide();
    m_searchProgress->hide();
    m_truncatedLabel->hide();
    m_searchButton->setFocus();

    m_sourceBook = new SourceBook(programFolder, this);
    m_search = new SearchDriver(this);
    m_opener = new HitOpener(this);
    // The search driver and the hit opener always get the same source list, so links found by a
    // search can be opened by a parser of the same sources.
    connect(m_sourceBook, &SourceBook::changed, this, [this](const QList<sources::Source> &list) {
        m_search->setSources(list);
        m_opener->setSources(list);
    });
    connect(m_search, &SearchDriver::sourceFinished, m_searchProgress, &SearchProgress::setSourceStatus);
    m_posterFetch = new PosterFetch(this);
    m_notices = new NoticeFlows(this, m_hintLabel, m_copyBox);
    connect(m_search, &SearchDriver::engineRows, this, &FrmMain::onEngineRows);
    connect(m_search, &SearchDriver::engineAnswered, this, &FrmMain::onEngineAnswered);
    connect(m_search, &SearchDriver::searchFinished, this, &FrmMain::onSearchFinished);
    // One opened page feeds three places: the detail page, the line box (by link) and the
    // favourites' update check.
    connect(m_opener, &HitOpener::opened, this, [this](const QString &link, const DetailPage &page) {
        applyDetailPage(page);
        m_lines->setShownPage(link, page);
        m_updates->opened(link, page);
    });
    connect(m_posterFetch, &PosterFetch::fetched, this,
            [this](const QString &, const QByteArray &bytes) { m_poster->showPictureBytes(bytes); });
    connect(m_notices, &NoticeFlows::finished, this, &FrmMain::noticeCheckFinished);

    m_manager = net::Network::shared()->manager(); // the one of the whole program
    m_lines = new LineFlows(m_lineBox, m_probeButton, m_manager, this);
    // A line's hit is opened through openRow() and not openHit(), so the hit list in the line box
    // stays as it is while another line of it is shown.
    connect(m_lines, &LineFlows::openHit, this, [this](qsizetype, const ResultRow &hit) { openRow(hit); });
    // Source 0 is the web list; any other value is the player list.
    connect(m_lines, &LineFlows::showPlaySource, this, [this](int source) {
        PlayList *list = source == 0 ? m_webSources : m_playerSources;
        list->setFocus();
    });
    auto *updates = new FavouriteUpdates(
        programFolder, m_manager, [this](const QString &link) { return m_opener->parserFor(link); }, this);
    m_updates = new UpdateFlows(updates, m_model, m_checkUpdatesButton, m_updateProgress, m_historyButton, this);
    m_updates->load();
    // The saved setting is applied before the toggled signal is connected. That way, setChecked()
    // does not run setMerged(), which would save the value that was just read.
    const bool merged = searchsettings::readMerge(AppSettings::filePath(programFolder));
    m_mergeButton->setChecked(merged);
    m_model->setMerged(merged);
    connect(m_mergeButton, &QPushButton::toggled, this, &FrmMain::setMerged);
}

FrmMain::~FrmMain()
{
    // Stops pending search, opening and poster work before the window's members go away.
    m_search->cancel();
    m_opener->cancel();
    m_posterFetch->cancel();
}

void FrmMain::buildSearchPage()
{
    m_searchPage = look::page("Frame2", this);

    m_keywordBox = new QLineEdit(m_searchPage);
    m_keywordBox->setObjectName(u"Text1"_s);
    m_keywordBox->setAlignment(Qt::AlignCenter);

    m_searchButton = look::button("Command2", u"全局搜索"_s, m_searchPage);
    m_favouritesButton = look::button("Command3", u"收藏夹"_s, m_searchPage);
    m_aboutButton = look::button("Command5", u"关于(&A)"_s, m_searchPage);

    m_resultList = resultlist::make(m_searchPage);

    m_hintLabel = look::blueLabel("Label5", QString::fromUtf16(copying::kHintCaption), m_searchPage);

    // The engine count is shown as N only until begin() names the sources actually asked.
    m_searchProgress = new SearchProgress(kEngineCount, m_searchPage);

    m_historyButton = look::button("historyButton", u"播放记录"_s, m_searchPage);
    // Outside the page's Tab cycle, which stays as it was.
    m_historyButton->setFocusPolicy(Qt::ClickFocus);
    m_updateProgress = new QLabel(m_searchPage);
    m_updateProgress->setObjectName(u"updateCheckProgress"_s);
    m_updateProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_checkUpdatesButton = look::button("checkUpdatesButton", u"检查更新"_s, m_searchPage);
    m_mergeButton = look::button("mergeButton", u"合并同名"_s, m_searchPage);
    m_mergeButton->setCheckable(true);

    m_sourcesButton = look::button("sourcesButton", u"资源站"_s, m_searchPage);
    // From now on the progress and the sources button take turns in one place (see begin() and
    // end()).
    m_searchProgress->sharePlaceWith(m_sourcesButton);
    // Outside the page's Tab cycle, which stays as it was.
    connect(m_sourcesButton, &QPushButton::clicked, this, [this] { SourcesWindow::showFor(m_sourceBook, this); });

    connect(m_searchButton, &QPushButton::clicked, this, &FrmMain::search);
    connect(m_favouritesButton, &QPushButton::clicked, this, &FrmMain::showFavourites);
    connect(m_aboutButton, &QPushButton::clicked, this, [] { FrmAbout::showAbout(); });
    // The list reports the shown row, which may be a merged row of several hits.
    resultlist::onOpen(m_resultList, [this](int row) { openHit(row); });
}

void FrmMain::buildDetailPage()
{
    m_detailPage = look::page("Frame3", this);

    m_poster = new PictureBox(m_detailPage);
    m_poster->setObjectName(u"Image1"_s);
    m_poster->setSingleBorder(true);

    m_titleLabel = look::largeBlueLabel("Label3", u"标题"_s, m_detailPage);

    m_synopsisBox = new QPlainTextEdit(m_detailPage);
    m_synopsisBox->setObjectName(u"Text2"_s);
    m_synopsisBox->setReadOnly(true);
    m_synopsisBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_synopsisBox->setFocusPolicy(Qt::StrongFocus);
    m_synopsisBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_synopsisBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_synopsisBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    m_webSourcesLabel = look::largeBlueLabel("Label4_0", u"播放源①   (网页播放专用  双击复制地址)"_s, m_detailPage);
    // The copy box lies under List1, which is made after it and so covers it.
    m_copyBox = new QLineEdit(u"Text3"_s, m_detailPage);
    m_copyBox->setObjectName(u"Text3"_s);
    m_copyBox->setFocusPolicy(Qt::NoFocus);
    // QLineEdit cuts text at 32767 characters by default, so a longer copied address would be
    // shown cut short.
    m_copyBox->setMaxLength(std::numeric_limits<int>::max()); // shows what was copied, however long
    m_webSources = look::playEntryList("List1", m_detailPage);
    m_playerSourcesLabel = look::largeBlueLabel("Label4_1", u"播放源②   (播放器专用  双击复制地址)"_s, m_detailPage);
    m_playerSources = look::playEntryList("List2", m_detailPage);
    // Small enough for the strip beside Label4_1.
    m_truncatedLabel = look::smallBlueLabel(
        "truncatedLabel", u"条目过多，每个播放源只显示前 %1 条"_s.arg(kMaxEntriesPerSource), m_detailPage);

    m_actionFrame = new QFrame(m_detailPage);
    m_actionFrame->setObjectName(u"Frame4"_s);
    m_actionFrame->setFrameShape(QFrame::StyledPanel);
    m_actionFrame->setFrameShadow(QFrame::Sunken);
    m_addFavouriteButton = look::button("Command1_0", u"加入收藏夹"_s, m_actionFrame);
    m_playlistButton = look::button("Command1_1", u"播放列表生成"_s, m_actionFrame);
    m_backButton = look::button("Command4", u"返回(&B)"_s, m_actionFrame);
    m_probeButton = look::button("probeButton", u"测速"_s, m_actionFrame);
    m_lineBox = new QComboBox(m_detailPage);
    m_lineBox->setObjectName(u"lineBox"_s);
    m_lineBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    connect(m_addFavouriteButton, &QPushButton::clicked, this, &FrmMain::addToFavourites);
    connect(m_playlistButton, &QPushButton::clicked, this, &FrmMain::writePlaylist);
    connect(m_backButton, &QPushButton::clicked, this, &FrmMain::showSearchPage);
    // Double-clicking a list and pressing Enter in it do the same thing.
    connect(m_webSources, &PlayList::doubleClicked, this, [this] { copyPlayEntry(m_webSources); });
    connect(m_playerSources, &PlayList::doubleClicked, this, [this] { copyPlayEntry(m_playerSources); });
    enterkey::actOnEnter(m_webSources, [this] { copyPlayEntry(m_webSources); });
    enterkey::actOnEnter(m_playerSources, [this] { copyPlayEntry(m_playerSources); });
}

void FrmMain::chainTabOrder()
{
    // The design's order, then the controls added since.
    QWidget *const order[] = {m_searchButton, m_keywordBox,         m_resultList,     m_favouritesButton,
                              m_aboutButton,  m_synopsisBox,        m_webSources,     m_playerSources,
                              m_backButton,   m_addFavouriteButton, m_playlistButton, m_sourcesButton,
                              m_mergeButton,  m_checkUpdatesButton, m_lineBox,        m_probeButton};
    // Each widget is chained to the next: 16 widgets make 15 links, from the search button to the
    // probe button.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void FrmMain::load(Skin skin)
{
    m_folder.createFirstStartEntries();
    if (skin == Skin::Attach)
        applyFolderSkin(m_folder);
    look::centreOnScreen(this);
    show();
    setupResultList();
    // If the window is deleted while the sources load, the QPointer turns null and the steps below
    // are skipped.
    const QPointer<FrmMain> alive(this);
    m_sourceBook->load(this);
    if (!alive)
        return;
    // The detail page's labels are fitted only after the first paint, and no later than
    // kNoticeLatestMs; the notice check waits on the same deadline.
    look::fitLabelsAfterFirstPaint(m_detailPage, this, kNoticeLatestMs);
    m_notices->startAfterFirstPaint(kNoticeLatestMs);
}

void FrmMain::setupResultList()
{
    // The model is emptied before the list view is attached to it.
    m_model->clear();
    resultlist::setUp(m_resultList, m_model);
}

void FrmMain::showSearchPage()
{
    m_searchPage->show();
    m_detailPage->hide();
}

void FrmMain::showDetailPage()
{
    m_detailPage->show();
    m_searchPage->hide();
}

bool FrmMain::isDetailPageShown() const
{
    // isHidden() gives the page's own state, so this stays true even while the whole window is
    // hidden, where isVisible() would be false.
    return !m_detailPage->isHidden();
}

// ---- Search

void FrmMain::search()
{
    // The list as it is now: another running copy may have changed it.
    m_sourceBook->reload();
    // After clear() the row count is 0, so the progress starts with no rows, and favourites mode
    // is left in both flows.
    m_model->clear();
    m_play->setFavouritesShown(false);
    m_updates->setFavouritesShown(false);
    // The driver's list still holds the disabled sources; begin() gives them no count.
    m_searchProgress->begin(m_model->rowCount(), m_search->sources());
    GlobalSearch(m_keywordBox->text());
}

void FrmMain::GlobalSearch(const QString &keyword)
{
    m_search->GlobalSearch(keyword);
}

void FrmMain::onEngineRows(int engine, const QList<ResultRow> &rows)
{
    // Merged, arriving rows regroup the list: the current row stays current.
    const QString current = m_model->isMerged() ? m_model->row(m_resultList->currentIndex().row()).link : QString();
    m_model->setEngineRows(engine, rows);
    if (!current.isEmpty()) {
        const int row = m_model->indexOfLink(current);
        if (row >= 0)
            m_resultList->setCurrentIndex(m_model->index(row, 0));
    }
    // The progress shows the model's row count, which while merged is the number of merged rows
    // and not the number of hits.
    m_searchProgress->setRowCount(m_model->rowCount());
}

void FrmMain::onEngineAnswered(int engine, int rowCount)
{
    Q_UNUSED(rowCount);
    // The engine's own count is ignored: the progress shows the rows of the whole list.
    m_searchProgress->markAnswered(engine, m_model->rowCount());
}

void FrmMain::onSearchFinished()
{
    m_searchProgress->end();
    // Called both at a search's end and when favourites replace the list.
    returnFreeMemorySoon();
}

bool FrmMain::isSearchProgressShown() const
{
    return !m_searchProgress->isHidden();
}

// ---- Opening a hit

void FrmMain::openHit(int row)
{
    m_webSources->clear();
    m_playerSources->clear();
    // A newer opening replaces whatever an older one still had coming.
    m_opener->cancel();
    m_posterFetch->cancel();
    // The play lists are cleared and pending work is cancelled even for an invalid row, so the
    // detail page never keeps an older hit's entries.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A merged row opens its first hit; the lines name them all.
    const QList<ResultRow> hits = m_model->hits(row);
    QList<LineFlows::Hit> lineHits;
    for (const ResultRow &hit : hits) {
        // Each line is named after the source its link belongs to. A link no source claims is
        // named by the link itself.
        const qsizetype source = sources::sourceOfLink(m_sourceBook->sources(), hit.link);
        lineHits.append(
            {hit, source >= 0 ? m_sourceBook->sources().at(source).name : hit.link, m_opener->parserFor(hit.link)});
    }
    m_lines->setHits(lineHits);
    openRow(m_model->row(row));
}

void FrmMain::openRow(const ResultRow &hit)
{
    // Cancelled again here, because LineFlows calls openRow() directly, without going through
    // openHit().
    m_opener->cancel();
    m_posterFetch->cancel();
    m_titleLabel->setText(hit.name);
    m_currentRecord = hit.recordLine();
    // A hit without a link still gets its title and record line, but nothing is fetched.
    if (!hit.link.isEmpty())
        m_opener->open(hit.link);
}

void FrmMain::setMerged(bool merged)
{
    // The row shown as current stays current.
    const QString current = m_model->row(m_resultList->currentIndex().row()).link;
    m_model->setMerged(merged);
    const int row = current.isEmpty() ? -1 : m_model->indexOfLink(current);
    if (row >= 0)
        m_resultList->setCurrentIndex(m_model->index(row, 0));
    // If saving fails, the list stays in the new mode and only a warning is shown.
    const Expected<void> saved = searchsettings::saveMerge(AppSettings::filePath(m_folder.path()), merged);
    if (!saved)
        MsgBox::show(this, u"无法保存设置。\r\n"_s + saved.error().reason, u"系统提示"_s, MsgBox::Icon::Warning);
}

void FrmMain::applyDetailPage(const DetailPage &page)
{
    // The page may show before its poster; until the poster comes, the
    // previous hit's picture is not shown with this hit.
    m_poster->clearPicture();
    LoadPicture(page.posterUrl);
    m_synopsisBox->setPlainText(page.synopsis);
    m_webSources->setEntries(page.source1);
    m_playerSources->setEntries(page.source2);
    // The note about cut-off entries shows only for a page that had too many of them.
    m_truncatedLabel->setVisible(page.truncated);
    showDetailPage();
    // The previous page's synopsis and entries have just been replaced, so their memory can be
    // given back.
    returnFreeMemorySoon();
}

void FrmMain::LoadPicture(const QString &posterUrl)
{
    m_posterFetch->fetch(posterUrl);
}

// ---- Favourites, playlist, copying

void FrmMain::addToFavourites()
{
    libraryflows::addToFavourites(this, m_folder.path(), m_currentRecord);
}

void FrmMain::showFavourites()
{
    // The favourites dialog can run while the window is closed; in that case the QPointer is null
    // and nothing more is done.
    const QPointer<FrmMain> alive(this);
    const std::optional<QList<ResultRow>> rows = libraryflows::favouritesToShow(this, m_folder.path());
    if (!rows || !alive)
        return;
    // The list shows the favourites alone: a search still running would
    // otherwise add its rows to them.
    m_search->cancel();
    // Ends the progress just as a finished search would, so the sources button shows again.
    onSearchFinished();
    m_model->setRows(*rows);
    m_play->setFavouritesShown(true);
    m_updates->setFavouritesShown(true);
}

void FrmMain::writePlaylist()
{
    const QPointer<FrmMain> alive(this);
    if (!libraryflows::confirmPlaylist(this) || !alive)
        return;
    // Only the player list's entries go into the playlist, under the title shown.
    libraryflows::writePlaylist(this, m_folder.path(), m_titleLabel->text(), m_playerSources->entries());
}

void FrmMain::copyPlayEntry(PlayList *sourceList)
{
    copyflows::copyPlayEntry(this, m_copyBox, sourceList);
}

void FrmMain::copyUpdateAddress()
{
    m_notices->copyUpdateAddress();
}

// ---- Version notice

void FrmMain::CheckNotice()
{
    m_notices->start();
}

const QString &FrmMain::noticeVersion() const
{
    return m_notices->notice().version;
}

const QString &FrmMain::noticeUrl() const
{
    return m_notices->notice().url;
}

SettingsWindow *FrmMain::openSettings()
{
    if (m_settings) {
        m_settings->raise();
        m_settings->activateWindow();
        return m_settings;
    }
    const QString path = m_play->settingsPath();
    // There is only one settings window: while it exists, a second call just raises it.
    m_settings = new SettingsWindow(path, m_play->player(), m_play->settingsNotice(), this);
    m_settings->setAttribute(Qt::WA_DeleteOnClose);
    // The box has no parent here; addPlayerRow() is given it to place in a row.
    auto *playModeBox = new QComboBox;
    playModeBox->setObjectName(u"playModeBox"_s);
    playModeBox->addItem(u"内置播放器"_s, int(PlayMode::BuiltIn));
    playModeBox->addItem(u"外部播放器"_s, int(PlayMode::External));
    // Index 1 is External and index 0 is BuiltIn, the order in which the items were added.
    playModeBox->setCurrentIndex(playmode::load(path) == PlayMode::External ? 1 : 0);
    m_settings->addPlayerRow(u"播放方式："_s, playModeBox, [this, path, playModeBox] {
        const Expected<void> saved = playmode::save(path, PlayMode(playModeBox->currentData().toInt()));
        if (!saved)
            MsgBox::show(m_settings, saved.error().reason, u"系统提示"_s, MsgBox::Icon::Warning);
        // A failed save returns false to the settings window, after the warning.
        return bool(saved);
    });
    auto *proxyPage = new ProxySettingsPage(path);
    m_settings->addPage(proxyPage, u"代理"_s, [proxyPage] { return proxyPage->apply(); });
    connect(m_settings, &SettingsWindow::playerSaved, m_play, &PlayFlows::takeSavedPlayer);
    // Window-modal without waiting here: the flows go on when it is closed.
    m_settings->open();
    return m_settings;
}
