#pragma once

#include "player/playhistory.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class MediaEngine;
class PlayerView;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;

// What to play: a play list of a detail page and the entry to begin with.
struct PlaySession
{
    QString title;       // the film's title
    QString link;        // its detail page
    QString source;      // the name of its source
    int list = 2;        // the play list: 1 or 2
    QStringList entries; // "label$address", as that list shows them
    int row = 0;
    double start = -1; // seconds; negative: where the history says
    // Plays HLS playlists through the playlist server, which takes the
    // inserted ads out. The history keeps the entries' own addresses.
    bool stripAds = false;
};

// The built-in player: one top-level window, reused for every play, titled
// "<title> - <entry label>". The picture (playerView), a seek bar with
// "mm:ss / mm:ss", play/pause, previous, next, full screen, volume and speed,
// every entry of the list (a double-click plays one), and a status line.
//
// Keys: Space pauses and plays, ←/→ seek 5 s, ↑/↓ change the volume, F or a
// double-click on the picture toggles full screen and Esc leaves it, PgDn/N
// and PgUp/P go to the next and the previous entry.
//
// When an entry ends the next one starts; after the last the state stays
// "ended". A failure shows in the status line and leaves the list usable.
// Once the playlist server took ads out of the playlist playing, the status
// line says how many and how long ("已去除 N 段插播广告（共 X 秒）").
//
// Where the user stopped goes to the history every 10 s while playing, on
// pause, on a change of entry and on close; reopening an entry starts there.
// Seconds of opening and ending to skip are kept per title.
class PlayerWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSeekStepSeconds = 5;
    static constexpr int kVolumeStep = 5;
    static constexpr int kHistoryIntervalMs = 10'000;

    // Takes the engine over. `history` may be null (nothing is kept) and
    // must outlive the window.
    PlayerWindow(MediaEngine *engine, PlayHistory *history, QWidget *parent = nullptr);
    ~PlayerWindow() override;

    void play(const PlaySession &session);
    PlayerView *view() const { return m_view; }
    const PlaySession &session() const { return m_session; }

    // One line under the picture (loading, buffering, errors, notes of others).
    void showStatus(const QString &text);
    QString status() const;

public Q_SLOTS:
    void playRow(int row);
    void next();
    void previous();
    void toggleFullScreen();
    void leaveFullScreen();
    void changeVolume(int by);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void addShortcut(const QKeySequence &keys, void (PlayerWindow::*slot)());
    void addShortcut(const QKeySequence &keys, std::function<void()> action);
    void onStateChanged();
    void onPosition(double seconds);
    void showTimes();
    void writeHistory();
    // What mpv is asked to open for the entry at `address`.
    QString openedAddress(const QString &address);
    void onPlaylistServed(const QString &address, qsizetype removedSegments, double removedSeconds);
    // The status line at rest: the ads taken out, if any.
    void showRestingStatus();

    PlayHistory *m_history;
    PlayerView *m_view = nullptr;
    QWidget *m_controls = nullptr;
    QSlider *m_seekSlider = nullptr;
    QLabel *m_timeLabel = nullptr;
    QPushButton *m_playPauseButton = nullptr;
    QPushButton *m_previousButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_fullscreenButton = nullptr;
    QSlider *m_volumeSlider = nullptr;
    QComboBox *m_speedBox = nullptr;
    QSpinBox *m_skipIntroBox = nullptr;
    QSpinBox *m_skipOutroBox = nullptr;
    QListWidget *m_episodeList = nullptr;
    QLabel *m_playerStatus = nullptr;

    PlaySession m_session;
    QString m_entryAddress; // the current entry's own address, as the history keeps it
    QString m_adNotice;     // what was taken out of its playlist
    quint64 m_plays = 0;    // tags the plays through the playlist server
    bool m_servedHeard = false;
    QTimer m_historyClock;
    bool m_started = false;   // the current entry has shown a picture
    bool m_outroDone = false; // the ending of the current entry was skipped
    bool m_historyFailureShown = false;
};
