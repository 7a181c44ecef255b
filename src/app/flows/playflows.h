#pragma once

#include "player/playerlauncher.h"
#include "player/playersettings.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

class FrmMain;
class QAction;
class PlayList;
class QWidget;
class SettingsWindow;

// The actions of the play lists, the result list and the search page:
// playing in the chosen player, opening in the browser, copying all
// addresses, the M3U export, removing, exporting and importing favourites,
// and the settings window. Each is a QAction with its object name, added to
// its list and shown in the list's context menu; each acts on the selected
// line of its list.
//
// Made by the main window after its pages; it lives as long as the window,
// and so do the temporary playlists handed to the player.
class PlayFlows : public QObject
{
    Q_OBJECT

public:
    explicit PlayFlows(FrmMain *window);

    // Whether the result list shows the favourites (and so offers removal).
    void setFavouritesShown(bool shown);
    bool favouritesShown() const { return m_favouritesShown; }

    // The player settings, read from the settings file on first use.
    const PlayerSettings &player();
    QString settingsPath() const;

    PlayerLauncher &launcher() { return m_launcher; }

    // Opens the settings window (or brings the open one forward) without
    // waiting for it to close.
    SettingsWindow *openSettings();

public Q_SLOTS:
    void play();
    void playFromHere();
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

    FrmMain *m_window;
    PlayerLauncher m_launcher;
    PlayerSettings m_player;
    QString m_settingsNotice;
    bool m_playerLoaded = false;
    bool m_favouritesShown = false;
    QAction *m_removeFavourite = nullptr;
    QPointer<SettingsWindow> m_settings;
};
