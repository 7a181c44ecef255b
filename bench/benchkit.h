#pragma once

#include <QProcess>
#include <QProcessEnvironment>

// Shared pieces of the window benchmarks: big pages in the engines' formats,
// a loopback server on a thread of its own, medians, resident memory and
// the report line.

#include "testserver.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace bench {

// Every figure is the median of this many runs.
constexpr int kRuns = 5;

// The big search of the benchmarks: four answers of about 2 MB with 5,000
// hits each.
constexpr int kHitsPerEngine = 5'000;
constexpr qsizetype kSearchPageBytes = 2 * 1024 * 1024;
// The big opening: a page of about 5 MB with 20,000 play entries, half in
// each play source. It is served for every hit of engines 0 and 1.
constexpr int kEntriesPerSource = 10'000;
constexpr qsizetype kDetailPageBytes = 5 * 1024 * 1024;
constexpr int kDetailEngine = 1;

// A search answer of `engine` in that engine's format with `hits` hits,
// padded to about `bytes` bytes of UTF-8. Every hit links to a detail page.
QByteArray bigSearchPage(int engine, int hits, qsizetype bytes);
// A detail page in the format of engines 1 to 3 (given by `engine`) with
// `entriesPerSource` entries in each play source, padded to about `bytes`.
QByteArray bigDetailPage(int engine, int entriesPerSource, qsizetype bytes);

// How many big search answers and detail pages a handler has sent so far,
// for a benchmark that watches the program from outside.
struct SiteCounts
{
    std::atomic<int> searches{0};
    std::atomic<int> details{0};
};

// Answers the big search posts of all four engines with bigSearchPage, every
// detail page of engine kDetailEngine and of engine 0 (the first row, the
// one a benchmark driving the window from outside opens) with bigDetailPage
// in that engine's format, the notice server with an empty page (no message
// box), and everything else (posters) as the sample engines do. The pages
// are made once, up front. `counts`, when given, counts what was sent.
TestServer::Handler bigSiteHandler(std::shared_ptr<SiteCounts> counts = {});

// A TestServer on its own thread, so that sending megabytes takes no time
// from the thread being measured.
class ServerThread
{
public:
    explicit ServerThread(TestServer::Handler handler);
    ~ServerThread();
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    QString baseUrl() const { return m_baseUrl; }

private:
    QThread m_thread;
    TestServer *m_server = nullptr;
    QString m_baseUrl;
};

// A second process that keeps one core busy while this object lives: the
// stall figures are measured beside such a load.
class BusyCore
{
public:
    BusyCore();
    ~BusyCore();
    BusyCore(const BusyCore &) = delete;
    BusyCore &operator=(const BusyCore &) = delete;

private:
    QProcess m_process;
};

double median(std::vector<double> values);
// Resident memory of this process (VmRSS), in kilobytes; -1 when unknown.
qint64 residentKb();
// Processor time of the calling thread.
qint64 threadCpuNs();
// A loopback address that nobody listens on: "http://127.0.0.1:<port>".
QString closedAddress();

// One line of a benchmark: its name, the figure, the goal, "ok" or "short".
void report(const char *name, const QString &figure, const QString &goal, bool ok);

// The windows are drawn on the platform QT_QPA_PLATFORM names (scripts/bench.sh
// runs every window benchmark offscreen and on an X server); offscreen where
// it names none. Call before the application is made.
void choosePlatform();

// The environment of a window helper process: drawn on the platform chosen
// as above, every http request sent to `proxy`, no other proxy setting left
// over.
QProcessEnvironment childEnvironment(const QString &proxy);

} // namespace bench
