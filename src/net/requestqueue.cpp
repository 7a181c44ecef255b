#include "requestqueue.h"

#include <utility>

namespace net {

void RequestQueue::add(Start start)
{
    m_waiting.push_back(std::move(start));
    startWhatFits();
}

void RequestQueue::addFirst(Start start)
{
    m_waiting.push_front(std::move(start));
    startWhatFits();
}

void RequestQueue::finished()
{
    if (m_running > 0)
        --m_running;
    startWhatFits();
}

void RequestQueue::clear()
{
    m_waiting.clear();
}

void RequestQueue::startWhatFits()
{
    // A start whose request ends at once calls finished() from in here; the
    // loop below then takes the next one, instead of a call nested per
    // request.
    if (m_starting)
        return;
    m_starting = true;
    while (m_running < m_limit && !m_waiting.empty()) {
        Start start = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_running;
        start();
    }
    m_starting = false;
}

} // namespace net
