#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

// Holds work that runs on other threads (a page parser, say) until the test
// lets it go. A thread calls enter() at the start of its work, which blocks
// until open(), and leave() at its end; the test watches entered() and left().
// Shared through a std::shared_ptr with the threads, so it outlives them; it
// opens itself when it goes, so no thread is ever left waiting.
class ParseGate
{
public:
    ParseGate() = default;
    ~ParseGate() { open(); }
    ParseGate(const ParseGate &) = delete;
    ParseGate &operator=(const ParseGate &) = delete;

    void enter()
    {
        QMutexLocker lock(&m_mutex);
        ++m_entered;
        while (!m_open)
            m_opened.wait(&m_mutex);
    }
    void leave()
    {
        QMutexLocker lock(&m_mutex);
        ++m_left;
    }
    void open()
    {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        m_opened.wakeAll();
    }

    int entered() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entered;
    }
    int left() const
    {
        QMutexLocker lock(&m_mutex);
        return m_left;
    }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_opened;
    bool m_open = false;
    int m_entered = 0;
    int m_left = 0;
};
