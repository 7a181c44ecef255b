/*
 * Wires the play, copy, export and favourites actions of the detail and search pages to their
 * flows. Each play action tries the built-in player through playBuiltIn first. Only when that
 * declines, because the settings choose the external player or the engine cannot load, does it
 * hand the entry to the launcher and report any error. Player settings are read from their file at
 * first use and kept until takeSavedPlayer replaces them. The favourites actions leave the file
 * work to libraryflows and reload the model afterwards only while it still shows the favourites.
 */
#include "playflows.h"

#include "app/desktop/desktopseams.h"
#include "app/desktop/msgbox.h"
#include "app/widgets/autosizelabel.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "builtinplay.h"
#include "libraryflows.h"

#include "library/addresslist.h"
#include "library/favourites.h"
#include "player/appsettings.h"
#include "player/playmode.h"
#include "sources/playentry.h"
#include "streams/playlistserver.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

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

PlayFlows::PlayFlows(const Parts &parts)
    : QObject(parts.window), m_parts(parts), m_launcher([](const QUrl &url) { return desktop::openUrl(url); })
{
    setObjectName(u"playFlows"_s);
    // Playlists reach the player through the playlist server, cleaned of
    // their ads, when the settings ask for it; exported and copied addresses
    // never do, since they must work without the program.
    m_launcher.setPlayAddress([](const QString &address, const PlayerSettings &settings) {
        return streams::playAddress(address, settings.stripAds);
    });

    // Parented to the window, so the built-in player lives as long as the window rather than as
    // long as this object.
    m_builtIn = new BuiltInPlay(parts.programFolder, parts.window);
    connect(m_builtIn, &BuiltInPlay::resumeRequested, this, &PlayFlows::resume);
    // The history button is optional; without one, nothing here opens the history window.
    if (parts.historyButton)
        connect(parts.historyButton, &QPushButton::clicked, m_builtIn, &BuiltInPlay::showHistory);

    PlayList *list1 = parts.webSources;
    list1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Play on the web list has no shortcut; Ctrl+Enter there opens the entry in the browser.
    m_playWebSource = addAction(list1, "actionPlay1", u"播放"_s);
    connect(m_playWebSource, &QAction::triggered, this, &PlayFlows::playWebSource);
    connect(addAction(list1, "actionOpenInBrowser", u"在浏览器中打开"_s, QKeySequence(Qt::CTRL | Qt::Key_Return)),
            &QAction::triggered, this, &PlayFlows::openInBrowser);
    // Both lists bind Ctrl+Shift+C, each copying the addresses of its own list.
    connect(addAction(list1, "actionCopyAll1", u"复制全部地址"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
            &QAction::triggered, this, [this] { copyAll(m_parts.webSources); });

    PlayList *list2 = parts.playerSources;
    list2->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(addAction(list2, "actionPlay", u"播放"_s, QKeySequence(Qt::CTRL | Qt::Key_Return)), &QAction::triggered,
            this, &PlayFlows::play);
    connect(addAction(list2, "actionPlayFromHere", u"从此集开始播放"_s,
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return)),
            &QAction::triggered, this, &PlayFlows::playFromHere);
    connect(addAction(list2, "actionCopyAll2", u"复制全部地址"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
            &QAction::triggered, this, [this] { copyAll(m_parts.playerSources); });
    connect(addAction(list2, "actionExportM3u", u"导出 M3U"_s), &QAction::triggered, this, &PlayFlows::exportM3u);

    QWidget *searchPage = parts.searchPage;
    searchPage->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(addAction(searchPage, "actionExportFavourites", u"导出收藏夹"_s), &QAction::triggered, this,
            &PlayFlows::exportFavourites);
    connect(addAction(searchPage, "actionImportFavourites", u"导入收藏夹"_s), &QAction::triggered, this,
            &PlayFlows::importFavourites);
    connect(addAction(searchPage, "actionSettings", u"设置"_s), &QAction::triggered, this, &PlayFlows::settingsWanted);

    // The result list covers most of the search page: its menu offers the
    // page's actions too, after the removal while it shows the favourites.
    QTableView *results = parts.results;
    results->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_removeFavourite = addAction(results, "actionRemoveFavourite", u"从收藏夹删除"_s, QKeySequence::Delete);
    connect(m_removeFavourite, &QAction::triggered, this, &PlayFlows::removeFavourites);
    auto *separator = new QAction(results);
    separator->setSeparator(true);
    results->addAction(separator);
    // The search page's own action objects are added, so they trigger the same slots from either
    // menu.
    results->addActions(searchPage->actions());
    // The removal starts hidden and disabled until the list shows the favourites.
    setFavouritesShown(false);
}

QAction *PlayFlows::addAction(QWidget *owner, const char *name, const QString &text, const QKeySequence &keys)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        // A widget shortcut fires only while its owner has focus, so equal keys on the two lists
        // do not clash.
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    owner->addAction(action);
    return action;
}

void PlayFlows::setFavouritesShown(bool shown)
{
    m_favouritesShown = shown;
    // Disabling as well as hiding also keeps its Delete shortcut from firing while favourites are
    // not shown.
    m_removeFavourite->setEnabled(shown);
    m_removeFavourite->setVisible(shown);
}

// ---- Player

QString PlayFlows::settingsPath() const
{
    return AppSettings::filePath(m_parts.programFolder);
}

void PlayFlows::loadPlayer()
{
    // The notice about the file is kept in m_settingsNotice until a saved copy clears it.
    const playersettings::Loaded loaded = playersettings::load(settingsPath());
    m_player = loaded.player;
    m_settingsNotice = loaded.notice;
    m_playerLoaded = true;
}

const PlayerSettings &PlayFlows::player()
{
    // The file is read at the first use only; later calls return the kept copy even if the file
    // changed since.
    if (!m_playerLoaded)
        loadPlayer();
    return m_player;
}

void PlayFlows::reportFailure(const QString &what, const QString &reason)
{
    MsgBox::show(m_parts.window, what + u"\r\n"_s + reason, u"系统提示"_s, MsgBox::Icon::Warning);
}

namespace {

// Whether the address of `entry` is a stream or a file a player opens
// (".m3u8", ".mp4"), as List1's entries sometimes are.
bool isMediaAddress(const QString &entry)
{
    // A line PlayEntry cannot read is checked as a whole address; only the URL's path counts, so a
    // query after the file name does not hide the ending.
    const std::optional<PlayEntry> read = PlayEntry::fromLine(entry);
    const QString path = QUrl(read ? read->address.trimmed() : entry.trimmed()).path();
    return path.endsWith(u".m3u8"_s, Qt::CaseInsensitive) || path.endsWith(u".mp4"_s, Qt::CaseInsensitive);
}

} // namespace

bool PlayFlows::playBuiltIn(PlayList *list, int listNumber, int row)
{
    // The play mode is read from the file at each play, so a change applies at the next one;
    // External declines, and the caller uses the launcher.
    if (playmode::load(settingsPath()) == PlayMode::External)
        return false;
    PlaySession session;
    session.title = m_parts.title->text();
    // The record line ends in the hit's link.
    session.link = m_parts.currentRecord().section(u"--"_s, -1);
    // The source the page came from, by its site; the site itself when none is.
    const QString host = QUrl(session.link).host();
    session.source = host;
    // The first source whose API has the same host names the session; an empty host matches none
    // and leaves the source empty.
    for (const sources::Source &source : m_parts.sources()) {
        if (!host.isEmpty() && QUrl(source.api).host() == host) {
            session.source = source.name;
            break;
        }
    }
    // 1 for the web list and 2 for the player list, as resume() reads it back.
    session.list = listNumber;
    session.entries = entriesOf(list);
    session.row = row;
    session.stripAds = player().stripAds;
    return m_builtIn->play(session);
}

void PlayFlows::resume(const PlayRecord &record)
{
    // The page it came from still open: its whole list, so that the next
    // entries follow. Else the one entry alone.
    PlayList *list = record.list == 1 ? m_parts.webSources : m_parts.playerSources;
    // The list is chosen from the record: 1 is the web list and any other number the player list.
    const QString link = m_parts.currentRecord().section(u"--"_s, -1);
    const QStringList entries = entriesOf(list);
    PlaySession session;
    session.title = record.title;
    session.link = record.link;
    session.source = record.source;
    session.list = record.list;
    const std::optional<PlayEntry> shown =
        record.row < entries.size() ? PlayEntry::fromLine(entries.at(record.row)) : std::nullopt;
    // The whole list is used only when the open page has the record's link and title and its entry
    // at the recorded row still has the recorded address; otherwise the single entry plays alone.
    if (record.link == link && record.title == m_parts.title->text() && shown
        && shown->address.trimmed() == record.address) {
        session.entries = entries;
        session.row = record.row;
    } else {
        session.entries = {record.label + u'$' + record.address};
        session.row = 0;
    }
    // Only the built-in player gets the resume position; the external fallback gets the single
    // entry without it.
    session.start = playhistory::resumePosition(record.position, record.duration);
    session.stripAds = player().stripAds;
    if (!m_builtIn->play(session)) {
        const Expected<void> started = m_launcher.play(player(), record.label + u'$' + record.address);
        if (!started)
            reportFailure(u"播放失败。"_s, started.error().reason);
    }
}

void PlayFlows::playWebSource()
{
    const int row = selectedRow(m_parts.webSources);
    // Rows that are not media addresses are ignored without a box.
    if (row < 0 || !isMediaAddress(m_parts.webSources->entry(row)))
        return;
    if (playBuiltIn(m_parts.webSources, 1, row))
        return;
    const Expected<void> started = m_launcher.play(player(), m_parts.webSources->entry(row));
    if (!started)
        reportFailure(u"播放失败。"_s, started.error().reason);
}

void PlayFlows::play()
{
    const int row = selectedRow(m_parts.playerSources);
    if (row < 0)
        return;
    if (playBuiltIn(m_parts.playerSources, 2, row))
        return;
    const Expected<void> started = m_launcher.play(player(), m_parts.playerSources->entry(row));
    if (!started)
        reportFailure(u"播放失败。"_s, started.error().reason);
}

void PlayFlows::playFromHere()
{
    const int row = selectedRow(m_parts.playerSources);
    if (row < 0)
        return;
    // The built-in player goes on to the next entries by itself.
    if (playBuiltIn(m_parts.playerSources, 2, row))
        return;
    // The external player gets the whole list with the row it starts at.
    const Expected<void> started = m_launcher.playFromHere(player(), entriesOf(m_parts.playerSources), row);
    if (!started)
        reportFailure(u"播放失败。"_s, started.error().reason);
}

void PlayFlows::openInBrowser()
{
    const int row = selectedRow(m_parts.webSources);
    if (row < 0)
        return;
    const Expected<void> opened = m_launcher.openInBrowser(m_parts.webSources->entry(row));
    if (!opened)
        reportFailure(u"无法在浏览器中打开。"_s, opened.error().reason);
}

void PlayFlows::takeSavedPlayer(const PlayerSettings &saved)
{
    m_player = saved;
    m_settingsNotice.clear(); // the file is whole again
}

// ---- Copying and the M3U export

void PlayFlows::copyAll(PlayList *list)
{
    const QString addresses = copying::allAddresses(entriesOf(list));
    if (addresses.isEmpty()) {
        MsgBox::show(m_parts.window, u"没有可复制的地址。"_s, u"提示"_s, MsgBox::Icon::Warning);
        return;
    }
    // The copy box holds one line: it shows the first address.
    m_parts.copyBox->setText(addresses.section(u'\n', 0, 0));
    // The clipboard gets every address, while the box shows only the first; clearing first
    // replaces whatever was there.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(addresses);
    MsgBox::show(m_parts.window, u"复制成功"_s, u"提示"_s, MsgBox::Icon::Question);
}

void PlayFlows::exportM3u()
{
    libraryflows::exportM3u(m_parts.window, m_parts.programFolder, m_parts.title->text(),
                            entriesOf(m_parts.playerSources));
}

// ---- Favourites

void PlayFlows::refreshFavourites()
{
    const std::optional<QList<ResultRow>> rows = favourites::readFavourites(m_parts.programFolder);
    // An empty favourites file shows as an empty list, without the box that favouritesToShow would
    // show.
    m_parts.model->setRows(rows.value_or(QList<ResultRow>()));
}

void PlayFlows::removeFavourites()
{
    if (!m_favouritesShown)
        return;
    QTableView *view = m_parts.results;
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(view->model());
    // A row stands for its hits (a merged row for several), each at its line
    // of the file, whatever order the list shows them in.
    const ResultModel *model = m_parts.model;
    QList<favourites::KeptHit> hits;
    for (const QModelIndex &index : view->selectionModel()->selectedRows()) {
        // Selected indexes belong to the proxy when there is one; they are mapped back because
        // hitPlaces and hits take model rows.
        const int row = proxy ? proxy->mapToSource(index).row() : index.row();
        const QList<qsizetype> places = model->hitPlaces(row);
        const QList<ResultRow> rows = model->hits(row);
        // Places and rows are paired by position, and the shorter list sets how many pairs are
        // taken.
        for (qsizetype i = 0; i < places.size() && i < rows.size(); ++i)
            hits.append({places.at(i), rows.at(i)});
    }
    // Sorting by file line hands the hits over in file order, whatever order the view shows them
    // in.
    std::sort(hits.begin(), hits.end(),
              [](const favourites::KeptHit &a, const favourites::KeptHit &b) { return a.line < b.line; });
    // The confirmation box is modal, so this object may be gone when it returns; the list is
    // reloaded only if it lives and still shows the favourites.
    const QPointer<PlayFlows> alive(this);
    const bool changed = libraryflows::removeFavourites(m_parts.window, m_parts.programFolder, hits);
    if (changed && alive && m_favouritesShown)
        refreshFavourites();
}

void PlayFlows::exportFavourites()
{
    libraryflows::exportFavourites(m_parts.window, m_parts.programFolder);
}

void PlayFlows::importFavourites()
{
    const QPointer<PlayFlows> alive(this);
    // As with removal: reload only when hits were added, this object outlived the boxes and the
    // favourites are still shown.
    const bool added = libraryflows::importFavourites(m_parts.window, m_parts.programFolder);
    if (added && alive && m_favouritesShown)
        refreshFavourites();
}
