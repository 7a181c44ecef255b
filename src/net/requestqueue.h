#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>

// Keeps the number of requests of one operation (a search, a check of the
// sources) that are in flight at once within a limit: each request is added
// as a function that starts it, and started at once while fewer than the
// limit run, else when an earlier one ends. Queued requests start in the
// order they were added (those added with addFirst before the others).
// Since a request starts only when its turn comes, its time limits count
// from then. The queue starts nothing after it is destroyed.
namespace net {

// Enough for a list of a few dozen live sources never to wait, and few
// enough that a list of thousands keeps the process far from its limit of
// open files.
inline constexpr int kMaxRequestsInFlight = 64;

class RequestQueue
{
public:
    using Start = std::function<void()>;

    explicit RequestQueue(int limit = kMaxRequestsInFlight) : m_limit(qMax(1, limit)) {}

    void add(Start start);
    // Before every request waiting now: for the next page of an answer
    // already under way.
    void addFirst(Start start);
    // One started request has ended (answered, failed or cancelled): its
    // place goes to the next one waiting.
    void finished();
    // Forgets the requests waiting; those in flight are the caller's to end.
    void clear();

    int running() const { return m_running; }
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }
    int limit() const { return m_limit; }

private:
    void startWhatFits();

    int m_limit;
    int m_running = 0;
    bool m_starting = false; // inside startWhatFits: a request that ends at once only frees its place
    std::deque<Start> m_waiting;
};

} // namespace net
