#pragma once

#include "playersettings.h"
#include "text/expected.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

// Hands play entries to the chosen player and never waits on it: the program
// is started detached with an argument list, never through a shell. With no
// program set, the address goes to the system's default handler, which the
// window supplies (the core knows no desktop).
//
// "Play from here" writes a temporary extended M3U of the chosen entry and
// every later one and hands its path to the player, so that it goes on to the
// next episode by itself. Those files belong to the launcher and are removed
// when it is destroyed; make it live as long as the program.
class PlayerLauncher
{
public:
    // Opens a URL with the system's default handler; false when that failed.
    using DefaultHandler = std::function<bool(const QUrl &)>;
    // The address the player is given for a play entry's address (the
    // playlist server's, when the settings ask to strip ads).
    using PlayAddress = std::function<QString(const QString &address, const PlayerSettings &settings)>;

    // `searchPath`: folders where programs are looked up (empty means PATH).
    explicit PlayerLauncher(DefaultHandler defaultHandler = {}, QStringList searchPath = {});
    ~PlayerLauncher();
    PlayerLauncher(const PlayerLauncher &) = delete;
    PlayerLauncher &operator=(const PlayerLauncher &) = delete;

    // Plays the play entry `entry` (label + "$" + address).
    Expected<void> play(const PlayerSettings &settings, const QString &entry);

    // Plays `entries` from position `chosen` to the end as one playlist. Later
    // entries without a playable address are left out of it; the chosen one
    // must have one.
    Expected<void> playFromHere(const PlayerSettings &settings, const QStringList &entries, qsizetype chosen);

    // Opens the play entry's address (http or https only) with the system's
    // default handler: "open in the browser".
    Expected<void> openInBrowser(const QString &entry);

    // The temporary playlist written last (empty before the first).
    QString lastPlaylistPath() const;

    // Sets how addresses are turned into those the player gets, for play()
    // and playFromHere(); by default they go as they are.
    void setPlayAddress(PlayAddress playAddress) { m_playAddress = std::move(playAddress); }

private:
    Expected<void> start(const PlayerSettings &settings, const QString &target, const QUrl &targetUrl);
    Expected<void> openWithDefaultHandler(const QUrl &url, const QString &shown);

    QString playAddressOf(const QString &address, const PlayerSettings &settings) const;

    DefaultHandler m_defaultHandler;
    PlayAddress m_playAddress;
    QStringList m_searchPath;
    std::vector<std::unique_ptr<QTemporaryFile>> m_playlists;
};
