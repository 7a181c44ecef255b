#pragma once

#include "app/player/playerwindow.h"
#include "player/playhistory.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class HistoryWindow;
class QWidget;

// The built-in player as the play actions use it: the player window, made
// at the first play and reused, and the history of the data folder.
//
// When the engine cannot be loaded, play() says why once ("无法加载播放组件：…")
// and gives false, then and on every later call, so that the caller plays
// with the external player instead.
class BuiltInPlay : public QObject
{
    Q_OBJECT

public:
    BuiltInPlay(QString dataFolder, QWidget *owner);
    ~BuiltInPlay() override;

    bool play(const PlaySession &session);
    // The window, once a play made it.
    PlayerWindow *window() const { return m_window; }
    PlayHistory &history();

    // "播放记录": shows the history window (made once, then brought forward).
    void showHistory();

Q_SIGNALS:
    // A line of the history was double-clicked.
    void resumeRequested(const PlayRecord &record);

private:
    QString m_dataFolder;
    QWidget *m_owner;
    std::unique_ptr<PlayHistory> m_history;
    QPointer<PlayerWindow> m_window;
    QPointer<HistoryWindow> m_historyWindow;
    bool m_unavailable = false;
};
