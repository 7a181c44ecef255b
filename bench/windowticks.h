#pragma once

// What the window benchmarks that watch the window's thread share: the gaps
// between the ticks of a 5 ms timer, and waiting for a paint.

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace bench {

// The longest stall allowed above the idle figure: one frame at 60 Hz.
inline constexpr double kStallGoalMs = 16;
inline constexpr int kTickMs = 5;

// The longest time between two ticks of a 5 ms timer, from start() to stop().
class TickGaps : public QObject
{
public:
    TickGaps()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }

    // The longest gap in milliseconds, the span up to now included.
    double stop()
    {
        tick();
        m_timer.stop();
        return double(m_longestNs) / 1e6;
    }

    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

// Runs the event loop until `widget` has been painted once after this call
// and the paint has ended; false when that takes longer than giveUpMs.
inline bool waitForPaint(QWidget *widget, int giveUpMs)
{
    struct Filter : QObject
    {
        QEventLoop loop;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            return false;
        }
    } filter;
    widget->installEventFilter(&filter);
    widget->update();
    QTimer::singleShot(giveUpMs, &filter.loop, [&filter] { filter.loop.exit(1); });
    const bool painted = filter.loop.exec() == 0;
    widget->removeEventFilter(&filter);
    return painted;
}

} // namespace bench
