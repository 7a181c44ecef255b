/*
 * Two single-shot timers watch one transfer: a silence timer, restarted each time bytes arrive,
 * and a total timer. Whichever fires first stops the other and emits its signal.
 */
#include "transferclock.h"

TransferClock::TransferClock(QObject *parent) : QObject(parent)
{
    m_silence.setSingleShot(true);
    m_total.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] {
        m_total.stop();
        Q_EMIT silent();
    });
    connect(&m_total, &QTimer::timeout, this, [this] {
        m_silence.stop();
        Q_EMIT overdue();
    });
}

void TransferClock::start(const net::Limits &limits)
{
    stop();
    if (limits.silenceMs > 0)
        m_silence.start(limits.silenceMs);
    if (limits.totalMs > 0)
        m_total.start(limits.totalMs);
}

void TransferClock::bytesArrived()
{
    // Restarted only while it runs, so bytes that arrive after stop() or a timeout do not bring it
    // back.
    if (m_silence.isActive())
        m_silence.start();
}

void TransferClock::stop()
{
    m_silence.stop();
    m_total.stop();
}
