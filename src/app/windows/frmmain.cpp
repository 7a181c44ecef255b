#include "frmmain.h"

#include "app/desktop/look.h"
#include "app/desktop/memorytrim.h"
#include "app/desktop/skinkit.h"
#include "app/flows/copyflows.h"
#include "app/flows/libraryflows.h"
#include "app/flows/noticeflows.h"
#include "app/flows/playflows.h"
#include "app/flows/sourcebook.h"
#include "app/widgets/autosizelabel.h"
#include "app/widgets/enterkey.h"
#include "app/widgets/picturebox.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultlist.h"
#include "app/widgets/resultmodel.h"
#include "app/widgets/searchprogress.h"
#include "frmabout.h"
#include "frmmainlayout.h"
#include "sourceswindow.h"

#include "detail/hitopener.h"
#include "detail/posterfetch.h"
#include "library/copying.h"
#include "net/notice.h"
#include "search/searchdriver.h"

#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kEngineCount = 4;

} // namespace

QString FrmMain::caption()
{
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
    m_play = new PlayFlows(this);
    applyLayout(this, frmMainLayout());
    // The detail page's labels are fitted once the window shows (see load()).
    look::fitLabels(m_searchPage);
    chainTabOrder();

    m_detailPage->hide();
    m_searchProgress->hide();
    m_truncatedLabel->hide();
    m_searchButton->setFocus();

    m_sourceBook = new SourceBook(programFolder, this);
    m_search = new SearchDriver(this);
    m_opener = new HitOpener(this);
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
    connect(m_opener, &HitOpener::opened, this,
            [this](const QString &, const DetailPage &page) { applyDetailPage(page); });
    connect(m_posterFetch, &PosterFetch::fetched, this,
            [this](const QString &, const QByteArray &bytes) { m_poster->showPictureBytes(bytes); });
    connect(m_notices, &NoticeFlows::finished, this, &FrmMain::noticeCheckFinished);
}

FrmMain::~FrmMain()
{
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

    m_searchProgress = new SearchProgress(kEngineCount, m_searchPage);

    m_sourcesButton = look::button("sourcesButton", u"资源站"_s, m_searchPage);
    m_searchProgress->sharePlaceWith(m_sourcesButton);
    // Outside the page's Tab cycle, which stays as it was.
    connect(m_sourcesButton, &QPushButton::clicked, this, [this] { SourcesWindow::showFor(m_sourceBook, this); });

    connect(m_searchButton, &QPushButton::clicked, this, &FrmMain::search);
    connect(m_favouritesButton, &QPushButton::clicked, this, &FrmMain::showFavourites);
    connect(m_aboutButton, &QPushButton::clicked, this, [] { FrmAbout::showAbout(); });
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
    m_copyBox->setMaxLength(std::numeric_limits<int>::max()); // shows what was copied, however long
    m_webSources = look::playEntryList("List1", m_detailPage);
    m_playerSourcesLabel = look::largeBlueLabel("Label4_1", u"播放源②   (播放器专用  双击复制地址)"_s, m_detailPage);
    m_playerSources = look::playEntryList("List2", m_detailPage);
    // Small enough for the strip under List2.
    m_truncatedLabel = look::smallBlueLabel(
        "truncatedLabel", u"条目过多，每个播放源只显示前 %1 条"_s.arg(kMaxEntriesPerSource), m_detailPage);

    m_actionFrame = new QFrame(m_detailPage);
    m_actionFrame->setObjectName(u"Frame4"_s);
    m_actionFrame->setFrameShape(QFrame::StyledPanel);
    m_actionFrame->setFrameShadow(QFrame::Sunken);
    m_addFavouriteButton = look::button("Command1_0", u"加入收藏夹"_s, m_actionFrame);
    m_playlistButton = look::button("Command1_1", u"播放列表生成"_s, m_actionFrame);
    m_backButton = look::button("Command4", u"返回(&B)"_s, m_actionFrame);

    connect(m_addFavouriteButton, &QPushButton::clicked, this, &FrmMain::addToFavourites);
    connect(m_playlistButton, &QPushButton::clicked, this, &FrmMain::writePlaylist);
    connect(m_backButton, &QPushButton::clicked, this, &FrmMain::showSearchPage);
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
                              m_backButton,   m_addFavouriteButton, m_playlistButton, m_sourcesButton};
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
    const QPointer<FrmMain> alive(this);
    m_sourceBook->load(this);
    if (!alive)
        return;
    look::fitLabelsAfterFirstPaint(m_detailPage, this, kNoticeLatestMs);
    m_notices->startAfterFirstPaint(kNoticeLatestMs);
}

void FrmMain::setupResultList()
{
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
    return !m_detailPage->isHidden();
}

// ---- Search

void FrmMain::search()
{
    // The list as it is now: another running copy may have changed it.
    m_sourceBook->reload();
    m_model->clear();
    m_play->setFavouritesShown(false);
    m_searchProgress->begin(m_model->rowCount(), m_search->sources());
    GlobalSearch(m_keywordBox->text());
}

void FrmMain::GlobalSearch(const QString &keyword)
{
    m_search->GlobalSearch(keyword);
}

void FrmMain::onEngineRows(int engine, const QList<ResultRow> &rows)
{
    m_model->setEngineRows(engine, rows);
    m_searchProgress->setRowCount(m_model->rowCount());
}

void FrmMain::onEngineAnswered(int engine, int rowCount)
{
    Q_UNUSED(rowCount);
    m_searchProgress->markAnswered(engine, m_model->rowCount());
}

void FrmMain::onSearchFinished()
{
    m_searchProgress->end();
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
    if (row < 0 || row >= m_model->rowCount())
        return;
    const ResultRow hit = m_model->row(row);
    m_titleLabel->setText(hit.name);
    m_currentRecord = hit.recordLine();
    if (!hit.link.isEmpty())
        m_opener->open(hit.link);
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
    m_truncatedLabel->setVisible(page.truncated);
    showDetailPage();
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
    const QPointer<FrmMain> alive(this);
    const std::optional<QList<ResultRow>> rows = libraryflows::favouritesToShow(this, m_folder.path());
    if (!rows || !alive)
        return;
    // The list shows the favourites alone: a search still running would
    // otherwise add its rows to them.
    m_search->cancel();
    onSearchFinished();
    m_model->setRows(*rows);
    m_play->setFavouritesShown(true);
}

void FrmMain::writePlaylist()
{
    const QPointer<FrmMain> alive(this);
    if (!libraryflows::confirmPlaylist(this) || !alive)
        return;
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
