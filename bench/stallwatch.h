#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

namespace bench {

// The application of the window benchmarks. With MORLAVI_BENCH_STALLS set,
// every event that holds the window's thread for 8 ms or more is named on
// stderr: where to look for a stall.
class StallWatch : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Only the window's thread; the receiver may be gone once the event
        // has been handled, so it is named before.
        if (!m_watch || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const char *className = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        QElapsedTimer clock;
        clock.start();
        const int type = event->type();
        const bool done = QApplication::notify(receiver, event);
        const qint64 ms = clock.elapsed();
        if (ms >= 8 && ++m_depth == 1)
            qWarning("stall %lld ms: event %d to %s %s", ms, type, className, qPrintable(name));
        if (ms >= 8)
            --m_depth;
        return done;
    }

private:
    bool m_watch = qEnvironmentVariableIsSet("MORLAVI_BENCH_STALLS");
    int m_depth = 0;
};

} // namespace bench
