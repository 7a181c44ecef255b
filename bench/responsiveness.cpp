// Responsiveness: the longest gap between two ticks of a 5 ms timer in the
// window's thread, during a search whose four answers are pages of about
// 2 MB with 5,000 hits each, and during the opening of a hit whose page is
// about 5 MB with 20,000 play entries. Beside each, the same figure for the
// idle window over the same length of time: the host sometimes pauses this
// machine for tens of milliseconds, and the idle figure shows how much of a
// gap is that.
//
// A search is measured from the click on "全局搜索" until the result list
// has been painted after the last engine's rows; an opening from the
// double-click's request until the detail page has been painted and both
// lists of play entries have been laid out to their ends. The first search
// and opening are untimed (they warm up fonts and threads); then kRuns of
// each, alternating with idle spans, and each figure is a median. The window
// is drawn on the platform QT_QPA_PLATFORM names (offscreen where it names
// none); the engines are played by a loopback server on a thread of
// its own, so that sending megabytes does not count as the window's work.
// Every span, busy and idle, is measured while a second process keeps one
// core busy.

#include "benchkit.h"
#include "stallwatch.h"
#include "windowticks.h"

#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "app/windows/startup.h"
#include "detail/hitopener.h"
#include "search/searchdriver.h"
#include "sources/form/engines.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kGoalMs = bench::kStallGoalMs;
constexpr int kGiveUpMs = 60'000;

struct Span
{
    double longestGapMs;
    qint64 lengthMs;
};

class Bench
{
public:
    explicit Bench(FrmMain *window)
        : m_window(window), m_search(window->findChild<SearchDriver *>()), m_opener(window->findChild<HitOpener *>()),
          m_command2(window->findChild<QPushButton *>(u"Command2"_s))
    {
        if (!m_search || !m_opener || !m_command2)
            qFatal("the window lacks its search or opener");
    }

    Span search()
    {
        m_window->showSearchPage();
        m_window->text1()->setText(u"庆余年"_s);
        m_ticks.start();
        QSignalSpy finished(m_search, &SearchDriver::searchFinished);
        m_command2->click();
        if (finished.isEmpty() && !finished.wait(kGiveUpMs))
            qFatal("the search did not finish");
        if (!bench::waitForPaint(m_window->listView1()->viewport(), kGiveUpMs))
            qFatal("the result list was not painted");
        const Span span{m_ticks.stop(), m_ticks.elapsedMs()};
        if (m_window->resultModel()->rowCount() != kEngineCount * bench::kHitsPerEngine)
            qFatal("the search gave the wrong number of rows");
        return span;
    }

    Span open()
    {
        m_window->showSearchPage();
        processPending();
        m_ticks.start();
        QSignalSpy opened(m_opener, &HitOpener::opened);
        m_window->openHit(bench::kDetailEngine * bench::kHitsPerEngine);
        if (opened.isEmpty() && !opened.wait(kGiveUpMs))
            qFatal("the opening did not end");
        if (!bench::waitForPaint(m_window->list1()->viewport(), kGiveUpMs))
            qFatal("the detail page was not painted");
        // The opening lasts until both lists are laid out to their ends.
        if (!waitUntil([this] { return laidOut(m_window->list1()) && laidOut(m_window->list2()); }))
            qFatal("the play entries were not laid out");
        const Span span{m_ticks.stop(), m_ticks.elapsedMs()};
        if (m_window->list1()->count() + m_window->list2()->count() != 2 * bench::kEntriesPerSource)
            qFatal("the opening gave the wrong number of entries");
        return span;
    }

    double idle(qint64 lengthMs)
    {
        QEventLoop loop;
        m_ticks.start();
        QTimer::singleShot(lengthMs, &loop, &QEventLoop::quit);
        loop.exec();
        return m_ticks.stop();
    }

private:
    // The list's scroll range reaches its last entry once it is laid out
    // (item views scroll per item).
    static bool laidOut(PlayList *list)
    {
        const QScrollBar *bar = list->verticalScrollBar();
        return bar->maximum() + bar->pageStep() >= list->count();
    }

    // Runs the event loop until `done` holds, looking every millisecond.
    static bool waitUntil(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > kGiveUpMs)
                return false;
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    static void processPending()
    {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }

    FrmMain *m_window;
    SearchDriver *m_search;
    HitOpener *m_opener;
    QPushButton *m_command2;
    bench::TickGaps m_ticks;
};

void reportGap(const char *name, const std::vector<double> &busy, const std::vector<double> &idle,
               const std::vector<double> &lengths)
{
    const double busyMs = bench::median(busy);
    const double idleMs = bench::median(idle);
    bench::report(name,
                  u"%1ms (idle %2ms, spans of %3ms)"_s.arg(busyMs, 0, 'f', 1)
                      .arg(idleMs, 0, 'f', 1)
                      .arg(bench::median(lengths), 0, 'f', 0),
                  u"<=idle+%1ms"_s.arg(kGoalMs, 0, 'f', 0), busyMs - idleMs <= kGoalMs);
}

} // namespace

int main(int argc, char **argv)
{
    bench::choosePlatform();
    setUpProcess();
    bench::StallWatch app(argc, argv);
    const bench::ServerThread server(bench::bigSiteHandler());
    qputenv("http_proxy", server.baseUrl().toUtf8());

    QTemporaryDir folder;
    // As the program starts its window; the notice check begins only once
    // the window has been painted, so the watch on its end is in time.
    FrmMain *window = openMainWindow(folder.path());
    QSignalSpy notice(window, &FrmMain::noticeCheckFinished);
    if (!notice.wait(kGiveUpMs))
        qFatal("the notice check did not end");

    Bench bench(window);
    // A second process keeps one core busy through every measured span.
    const bench::BusyCore busy;
    (void)bench.search();
    (void)bench.open();
    std::vector<double> search, searchIdle, searchLength, opening, openingIdle, openingLength;
    for (int run = 0; run < bench::kRuns; ++run) {
        const Span s = bench.search();
        search.push_back(s.longestGapMs);
        searchLength.push_back(double(s.lengthMs));
        searchIdle.push_back(bench.idle(s.lengthMs));
        const Span o = bench.open();
        opening.push_back(o.longestGapMs);
        openingLength.push_back(double(o.lengthMs));
        openingIdle.push_back(bench.idle(o.lengthMs));
    }
    reportGap("responsiveness_search", search, searchIdle, searchLength);
    reportGap("responsiveness_opening", opening, openingIdle, openingLength);
    delete window;
    return 0;
}
