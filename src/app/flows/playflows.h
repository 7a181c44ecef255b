#pragma once

#include "player/playerlauncher.h"
#include "player/playersettings.h"
#include "sources/source.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>

class BuiltInPlay;
struct PlayRecord;
class QPushButton;
class PlayList;
class QAction;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;
class ResultModel;

// The actions of the play lists, the result list and the search page:
// playing in the chosen player, opening in the browser, copying all
// addresses, the M3U export, removing, exporting and importing favourites,
// and the settings window. Each is a QAction with its object name, added to
// its list and shown in the list's context menu; each acts on the selected
// line of its list.
//
// Made by the main window after its pages, from the parts it acts on; it
// lives as long as the window, and so do the temporary playlists handed to
// the player. The settings window is the main window's to open: the flows
// ask for it with settingsWanted().
class PlayFlows : public QObject
{
    Q_OBJECT

public:
    // What the flows act on, handed over by the window that owns them.
    struct Parts
    {
        QWidget *window = nullptr;         // owns the flows; message boxes show over it
        PlayList *webSources = nullptr;    // List1
        PlayList *playerSources = nullptr; // List2
        QWidget *searchPage = nullptr;     // its menu offers the page's actions
        QTableView *results = nullptr;     // the result list
        ResultModel *model = nullptr;      // its rows
        QLineEdit *copyBox = nullptr;      // shows the first copied address
        QLabel *title = nullptr;           // the open hit's title
        QString programFolder;
        QPushButton *historyButton = nullptr;            // "播放记录"
        std::function<QString()> currentRecord;          // the open hit's record line
        std::function<QList<sources::Source>()> sources; // the sources asked
    };
    explicit PlayFlows(const Parts &parts);

    // Whether the result list shows the favourites (and so offers removal).
    void setFavouritesShown(bool shown);
    bool favouritesShown() const { return m_favouritesShown; }

    // The player settings, read from the settings file on first use.
    const PlayerSettings &player();
    QString settingsPath() const;

    PlayerLauncher &launcher() { return m_launcher; }
    BuiltInPlay *builtInPlay() const { return m_builtIn; }

    // What the settings window says first when the settings file was damaged
    // or could not be read; empty when it was whole.
    const QString &settingsNotice() const { return m_settingsNotice; }
    // The settings window saved `saved`: the flows play with it from now on.
    void takeSavedPlayer(const PlayerSettings &saved);

Q_SIGNALS:
    // The user asked for the settings window.
    void settingsWanted();

public Q_SLOTS:
    void play();
    void playFromHere();
    // "播放" on List1: entries whose address ends in .m3u8 or .mp4.
    void playWebSource();
    // Plays a line of "播放记录" again where it stopped.
    void resume(const PlayRecord &record);
    void openInBrowser();
    void copyAll(PlayList *list);
    void exportM3u();
    void removeFavourites();
    void exportFavourites();
    void importFavourites();

private:
    QAction *addAction(QWidget *owner, const char *name, const QString &text, const QKeySequence &keys = {});
    void loadPlayer();
    void reportFailure(const QString &what, const QString &reason);
    void refreshFavourites();
    // Plays row `row` of `list` (List1 or List2) in the built-in player when
    // that is the chosen way and it can be had; false otherwise.
    bool playBuiltIn(PlayList *list, int listNumber, int row);

    Parts m_parts;
    PlayerLauncher m_launcher;
    PlayerSettings m_player;
    QString m_settingsNotice;
    bool m_playerLoaded = false;
    bool m_favouritesShown = false;
    QAction *m_removeFavourite = nullptr;
    QAction *m_playWebSource = nullptr;
    BuiltInPlay *m_builtIn = nullptr;
};
