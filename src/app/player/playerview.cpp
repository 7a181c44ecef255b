/*
 * Wraps the engine's picture widget and turns its events into one state (Idle, Loading, Playing,
 * Paused, Ended, Failed) plus position and duration, each announced by a signal. open() resets
 * everything, enters Loading and starts a single-shot frame clock. The first Frame event stops
 * that clock and moves to Playing; if the clock runs out first, the address fails. finish(),
 * stop() and fail() all stop the engine and leave a final state, and onEngineEvent drops every
 * engine event until the next open().
 */
#include "playerview.h"

#include <QEvent>
#include <QImage>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

PlayerView::PlayerView(MediaEngine *engine, QWidget *parent) : QWidget(parent), m_engine(engine)
{
    setObjectName(u"playerView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *picture = m_engine->view();
    picture->setParent(this);
    // Filtering the picture lets a double-click on the engine's own widget become doubleClicked().
    // NoFocus keeps the keyboard with the window's shortcuts.
    picture->installEventFilter(this);
    picture->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(picture);
    setMinimumSize(160, 120);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    m_frameClock.setSingleShot(true);
    m_frameClock.setInterval(kFrameTimeoutMs);
    // Fires only when no Frame event arrived within the interval after open(). A Frame, end or
    // failure stops the clock first.
    connect(&m_frameClock, &QTimer::timeout, this, [this] { fail(u"30 秒内没有收到画面"_s); });
    m_engine->setListener([this](const MediaEngine::Event &event) { onEngineEvent(event); });
}

PlayerView::~PlayerView()
{
    // The listener captures `this`. Clearing it keeps an event sent while the engine is being
    // deleted, which happens after this body, from reaching a half-destroyed view.
    m_engine->setListener({});
}

QString PlayerView::state() const
{
    switch (m_state) {
    case State::Idle:
        return u"idle"_s;
    case State::Loading:
        return u"loading"_s;
    case State::Playing:
        return u"playing"_s;
    case State::Paused:
        return u"paused"_s;
    case State::Ended:
        return u"ended"_s;
    case State::Failed:
        return u"failed"_s;
    }
    // Reached only for a value outside the enum, since every enumerator returns above.
    return {};
}

QImage PlayerView::grabPicture()
{
    return m_engine->grabPicture();
}

void PlayerView::setState(State state)
{
    // Emitting only on a real change means repeated Paused or Playing reports from the engine
    // cause no extra stateChanged.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void PlayerView::open(const QString &address, int entryIndex, double start, const QString &httpProxy)
{
    m_address = address;
    m_entryIndex = entryIndex;
    // Until the first Frame of this address arrives, the engine's pause reports are ignored, so
    // loading cannot jump straight to Paused or Playing.
    m_framed = false;
    m_position = start;
    m_duration = 0;
    m_adsRemovedSeconds = 0;
    Q_EMIT addressChanged();
    Q_EMIT adsRemovedChanged();
    Q_EMIT positionChanged(m_position);
    Q_EMIT durationChanged(m_duration);
    setState(State::Loading);
    m_frameClock.start();
    m_engine->open(address, start, httpProxy);
}

void PlayerView::refuse(const QString &address, int entryIndex, const QString &reason)
{
    m_address = address;
    m_entryIndex = entryIndex;
    m_position = 0;
    m_duration = 0;
    m_adsRemovedSeconds = 0;
    Q_EMIT addressChanged();
    Q_EMIT adsRemovedChanged();
    Q_EMIT positionChanged(m_position);
    Q_EMIT durationChanged(m_duration);
    setState(State::Loading); // so that fail() is a change
    fail(reason);
}

void PlayerView::noteAdsRemoved(double seconds)
{
    // Exact comparison: reporting the same total twice emits nothing. open() and refuse() reset
    // the total to 0.
    if (seconds == m_adsRemovedSeconds)
        return;
    m_adsRemovedSeconds = seconds;
    Q_EMIT adsRemovedChanged();
}

void PlayerView::togglePause()
{
    if (m_state == State::Playing)
        setPaused(true);
    else if (m_state == State::Paused)
        setPaused(false);
}

void PlayerView::setPaused(bool paused)
{
    // The state itself does not change here. It follows later, when the engine answers with a
    // Paused event.
    if (m_state == State::Playing || m_state == State::Paused)
        m_engine->setPaused(paused);
}

void PlayerView::seekTo(double seconds)
{
    if (m_state != State::Playing && m_state != State::Paused)
        return;
    // Clamped to 0..duration. For example, seekTo(-5) gives 0; with duration 120, seekTo(130)
    // gives 120; while the duration is unknown (0), only the lower bound applies.
    double target = qMax(0.0, seconds);
    if (m_duration > 0)
        target = qMin(target, m_duration);
    m_engine->seek(target);
}

void PlayerView::seekBy(double seconds)
{
    // Relative to the last reported position: at 42 s, seekBy(-10) asks for 32 s, which seekTo
    // then clamps.
    seekTo(m_position + seconds);
}

void PlayerView::finish()
{
    m_frameClock.stop();
    m_engine->stop();
    setState(State::Ended);
}

void PlayerView::stop()
{
    m_frameClock.stop();
    m_engine->stop();
    setState(State::Idle);
}

void PlayerView::fail(const QString &reason)
{
    m_frameClock.stop();
    m_engine->stop();
    setState(State::Failed);
    Q_EMIT failed(reason);
}

void PlayerView::onEngineEvent(const MediaEngine::Event &event)
{
    using Kind = MediaEngine::Event::Kind;
    // Ended, Failed and Idle are final until open(), so position or end reports arriving late
    // cannot revive a stopped view.
    if (m_state == State::Ended || m_state == State::Failed || m_state == State::Idle)
        return; // the engine's last words about an address already done with
    switch (event.kind) {
    case Kind::Loading:
    case Kind::Loaded:
        break;
    case Kind::Frame:
        m_framed = true;
        m_frameClock.stop();
        // A Frame while Paused or Playing (for example after a seek) leaves the state as it is;
        // only the first one moves Loading to Playing.
        if (m_state == State::Loading)
            setState(State::Playing);
        break;
    case Kind::Position:
        m_position = event.value;
        Q_EMIT positionChanged(m_position);
        break;
    case Kind::Duration:
        m_duration = event.value;
        Q_EMIT durationChanged(m_duration);
        break;
    case Kind::Paused:
        if (m_framed)
            setState(event.flag ? State::Paused : State::Playing);
        break;
    case Kind::Buffering:
        Q_EMIT buffering(event.flag);
        break;
    case Kind::Ended:
        // Unlike finish(), this does not stop the engine itself. It records the end and lets
        // ended() listeners decide what comes next.
        m_frameClock.stop();
        setState(State::Ended);
        Q_EMIT ended();
        break;
    case Kind::Failed:
        fail(event.text);
        break;
    }
}

bool PlayerView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT doubleClicked();
        // Returning true consumes the double-click, so the engine's widget never receives it.
        // Every other event goes through the normal filter.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
