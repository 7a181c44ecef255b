#pragma once

#include "mediaengine.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

// The picture of the player window ("playerView") around the engine's own
// widget, and what the player is doing, as read-only properties for anyone
// who drives the program from outside:
//   address    exactly what the engine was asked to open
//   state      idle, loading, playing, paused, ended or failed
//   position, duration   seconds
//   paused
//   entryIndex the row of the entry playing, as its list shows it
//   adsRemovedSeconds  the running time of the inserted ads taken out of
//              the playlist of the address playing; 0 until some were
// An address that shows no picture within 30 s fails.
class PlayerView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
    Q_PROPERTY(int entryIndex READ entryIndex NOTIFY addressChanged)
    Q_PROPERTY(double adsRemovedSeconds READ adsRemovedSeconds NOTIFY adsRemovedChanged)

public:
    enum class State { Idle, Loading, Playing, Paused, Ended, Failed };
    static constexpr int kFrameTimeoutMs = 30'000;

    // Takes the engine (and its picture) over.
    explicit PlayerView(MediaEngine *engine, QWidget *parent = nullptr);
    ~PlayerView() override;

    QString address() const { return m_address; }
    QString state() const;
    State stateValue() const { return m_state; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    bool paused() const { return m_state == State::Paused; }
    int entryIndex() const { return m_entryIndex; }
    double adsRemovedSeconds() const { return m_adsRemovedSeconds; }

    MediaEngine *engine() const { return m_engine.get(); }
    QImage grabPicture();

    void open(const QString &address, int entryIndex, double start, const QString &httpProxy);
    // How long an address may take to show its first picture before it fails
    // (kFrameTimeoutMs unless changed; tests on a crowded machine give more).
    void setFrameTimeout(int ms) { m_frameClock.setInterval(ms); }
    void togglePause();
    void setPaused(bool paused);
    void seekTo(double seconds);
    void seekBy(double seconds);
    // Stops and keeps the state "ended".
    void finish();
    // Stops and keeps the state "idle".
    void stop();
    // Stops and keeps the state "failed"; failed() tells why.
    void fail(const QString &reason);
    // Takes `address` as the current one without opening it, and fails.
    void refuse(const QString &address, int entryIndex, const QString &reason);
    // The playlist of the current address lost `seconds` of inserted ads
    // (open() starts again from 0).
    void noteAdsRemoved(double seconds);

Q_SIGNALS:
    void addressChanged();
    void adsRemovedChanged();
    void stateChanged();
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void buffering(bool waiting);
    void ended();
    void failed(const QString &reason);
    void doubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onEngineEvent(const MediaEngine::Event &event);
    void setState(State state);

    std::unique_ptr<MediaEngine> m_engine;
    QTimer m_frameClock;
    QString m_address;
    State m_state = State::Idle;
    double m_position = 0;
    double m_duration = 0;
    int m_entryIndex = -1;
    double m_adsRemovedSeconds = 0;
    bool m_framed = false;
};
