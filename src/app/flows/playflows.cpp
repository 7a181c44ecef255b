#include "playflows.h"

#include "app/desktop/desktopseams.h"
#include "app/desktop/msgbox.h"
#include "app/widgets/autosizelabel.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "app/windows/proxysettingspage.h"
#include "app/windows/settingswindow.h"
#include "libraryflows.h"

#include "library/addresslist.h"
#include "library/favourites.h"
#include "player/appsettings.h"
#include "streams/playlistserver.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList entriesOf(const PlayList *list)
{
    return list->entries();
}

// The row of the selected line of `list`; -1 when none is selected.
int selectedRow(const PlayList *list)
{
    return list->selectedRow();
}

} // namespace

PlayFlows::PlayFlows(FrmMain *window)
    : QObject(window), m_window(window), m_launcher([](const QUrl &url) { return desktop::openUrl(url); })
{
    setObjectName(u"playFlows"_s);
    // Playlists reach the player through the playlist server, cleaned of
    // their ads, when the settings ask for it; exported and copied addresses
    // never do, since they must work without the program.
    m_launcher.setPlayAddress([](const QString &address, const PlayerSettings &settings) {
        return streams::playAddress(address, settings.stripAds);
    });

    PlayList *list1 = window->list1();
    list1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(addAction(list1, "actionOpenInBrowser", u"在浏览器中打开"_s, QKeySequence(Qt::CTRL | Qt::Key_Return)),
            &QAction::triggered, this, &PlayFlows::openInBrowser);
    connect(addAction(list1, "actionCopyAll1", u"复制全部地址"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
            &QAction::triggered, this, [this] { copyAll(m_window->list1()); });

    PlayList *list2 = window->list2();
    list2->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(addAction(list2, "actionPlay", u"播放"_s, QKeySequence(Qt::CTRL | Qt::Key_Return)), &QAction::triggered,
            this, &PlayFlows::play);
    connect(addAction(list2, "actionPlayFromHere", u"从此集开始播放"_s,
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return)),
            &QAction::triggered, this, &PlayFlows::playFromHere);
    connect(addAction(list2, "actionCopyAll2", u"复制全部地址"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
            &QAction::triggered, this, [this] { copyAll(m_window->list2()); });
    connect(addAction(list2, "actionExportM3u", u"导出 M3U"_s), &QAction::triggered, this, &PlayFlows::exportM3u);

    auto *searchPage = window->findChild<QFrame *>(u"Frame2"_s);
    searchPage->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(addAction(searchPage, "actionExportFavourites", u"导出收藏夹"_s), &QAction::triggered, this,
            &PlayFlows::exportFavourites);
    connect(addAction(searchPage, "actionImportFavourites", u"导入收藏夹"_s), &QAction::triggered, this,
            &PlayFlows::importFavourites);
    connect(addAction(searchPage, "actionSettings", u"设置"_s), &QAction::triggered, this, &PlayFlows::openSettings);

    // The result list covers most of the search page: its menu offers the
    // page's actions too, after the removal while it shows the favourites.
    QTableView *results = window->listView1();
    results->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_removeFavourite = addAction(results, "actionRemoveFavourite", u"从收藏夹删除"_s, QKeySequence::Delete);
    connect(m_removeFavourite, &QAction::triggered, this, &PlayFlows::removeFavourites);
    auto *separator = new QAction(results);
    separator->setSeparator(true);
    results->addAction(separator);
    results->addActions(searchPage->actions());
    setFavouritesShown(false);
}

QAction *PlayFlows::addAction(QWidget *owner, const char *name, const QString &text, const QKeySequence &keys)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    owner->addAction(action);
    return action;
}

void PlayFlows::setFavouritesShown(bool shown)
{
    m_favouritesShown = shown;
    m_removeFavourite->setEnabled(shown);
    m_removeFavourite->setVisible(shown);
}

// ---- Player

QString PlayFlows::settingsPath() const
{
    return AppSettings::filePath(m_window->programFolder().path());
}

void PlayFlows::loadPlayer()
{
    const playersettings::Loaded loaded = playersettings::load(settingsPath());
    m_player = loaded.player;
    m_settingsNotice = loaded.notice;
    m_playerLoaded = true;
}

const PlayerSettings &PlayFlows::player()
{
    if (!m_playerLoaded)
        loadPlayer();
    return m_player;
}

void PlayFlows::reportFailure(const QString &what, const QString &reason)
{
    MsgBox::show(m_window, what + u"\r\n"_s + reason, u"系统提示"_s, MsgBox::Icon::Warning);
}

void PlayFlows::play()
{
    const int row = selectedRow(m_window->list2());
    if (row < 0)
        return;
    const Expected<void> started = m_launcher.play(player(), m_window->list2()->entry(row));
    if (!started)
        reportFailure(u"播放失败。"_s, started.error().reason);
}

void PlayFlows::playFromHere()
{
    const int row = selectedRow(m_window->list2());
    if (row < 0)
        return;
    const Expected<void> started = m_launcher.playFromHere(player(), entriesOf(m_window->list2()), row);
    if (!started)
        reportFailure(u"播放失败。"_s, started.error().reason);
}

void PlayFlows::openInBrowser()
{
    const int row = selectedRow(m_window->list1());
    if (row < 0)
        return;
    const Expected<void> opened = m_launcher.openInBrowser(m_window->list1()->entry(row));
    if (!opened)
        reportFailure(u"无法在浏览器中打开。"_s, opened.error().reason);
}

SettingsWindow *PlayFlows::openSettings()
{
    if (m_settings) {
        m_settings->raise();
        m_settings->activateWindow();
        return m_settings;
    }
    m_settings = new SettingsWindow(settingsPath(), player(), m_settingsNotice, m_window);
    m_settings->setAttribute(Qt::WA_DeleteOnClose);
    auto *proxyPage = new ProxySettingsPage(settingsPath());
    m_settings->addPage(proxyPage, u"代理"_s, [proxyPage] { return proxyPage->apply(); });
    connect(m_settings, &SettingsWindow::playerSaved, this, [this](const PlayerSettings &saved) {
        m_player = saved;
        m_settingsNotice.clear(); // the file is whole again
    });
    // Window-modal without waiting here: the flows go on when it is closed.
    m_settings->open();
    return m_settings;
}

// ---- Copying and the M3U export

void PlayFlows::copyAll(PlayList *list)
{
    const QString addresses = copying::allAddresses(entriesOf(list));
    if (addresses.isEmpty()) {
        MsgBox::show(m_window, u"没有可复制的地址。"_s, u"提示"_s, MsgBox::Icon::Warning);
        return;
    }
    // The copy box holds one line: it shows the first address.
    m_window->text3()->setText(addresses.section(u'\n', 0, 0));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(addresses);
    MsgBox::show(m_window, u"复制成功"_s, u"提示"_s, MsgBox::Icon::Question);
}

void PlayFlows::exportM3u()
{
    libraryflows::exportM3u(m_window, m_window->programFolder().path(), m_window->label3()->text(),
                            entriesOf(m_window->list2()));
}

// ---- Favourites

void PlayFlows::refreshFavourites()
{
    const std::optional<QList<ResultRow>> rows = favourites::readFavourites(m_window->programFolder().path());
    m_window->resultModel()->setRows(rows.value_or(QList<ResultRow>()));
}

void PlayFlows::removeFavourites()
{
    if (!m_favouritesShown)
        return;
    QTableView *view = m_window->listView1();
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(view->model());
    QList<int> lines;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        lines.append(proxy ? proxy->mapToSource(index).row() : index.row());
    std::sort(lines.begin(), lines.end());
    QList<favourites::KeptHit> hits;
    for (const int line : std::as_const(lines)) {
        if (line >= 0 && line < m_window->resultModel()->rowCount())
            hits.append({line, m_window->resultModel()->row(line)});
    }
    const QPointer<PlayFlows> alive(this);
    const bool changed = libraryflows::removeFavourites(m_window, m_window->programFolder().path(), hits);
    if (changed && alive && m_favouritesShown)
        refreshFavourites();
}

void PlayFlows::exportFavourites()
{
    libraryflows::exportFavourites(m_window, m_window->programFolder().path());
}

void PlayFlows::importFavourites()
{
    const QPointer<PlayFlows> alive(this);
    const bool added = libraryflows::importFavourites(m_window, m_window->programFolder().path());
    if (added && alive && m_favouritesShown)
        refreshFavourites();
}
