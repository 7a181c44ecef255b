// Big lists: the time the main window takes to show 20,000 rows, over the
// time the parsers take to cut them from their pages (four engines with
// 5,000 hits each, about 2 MB per page).
//
// Showing is what the window does with a search's answers: each engine's
// rows are handed to it as the search driver hands them, and the window
// runs its event loop until the result list has been painted, engine after
// engine. Parsing is parseResultPage on the four decoded pages. Both are
// timed as processor time of the window's thread, one after the other in
// each of kRuns runs after an untimed one; the figure is the median of the
// per-run ratios. The window is drawn on the platform
// QT_QPA_PLATFORM names (offscreen where it names none) and the notice
// server is unreachable.

#include "benchkit.h"

#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "app/windows/startup.h"
#include "sources/form/engines.h"
#include "sources/form/resultparsers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kGoal = 1.5;
constexpr int kGiveUpMs = 60'000;

using EngineRows = std::array<QList<ResultRow>, kEngineCount>;

// Counts the paints of a widget.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

qint64 parseNs(const std::array<QString, kEngineCount> &pages, EngineRows &rows)
{
    const qint64 start = bench::threadCpuNs();
    for (int engine = 0; engine < kEngineCount; ++engine)
        rows[engine] = parseResultPage(engine, pages[engine]);
    return bench::threadCpuNs() - start;
}

// Processes events until `counter` has seen a paint that ended.
void processUntilPainted(PaintCounter &counter)
{
    const int before = counter.paints;
    QElapsedTimer clock;
    clock.start();
    while (counter.paints == before) {
        QCoreApplication::processEvents();
        if (clock.elapsed() > kGiveUpMs)
            qFatal("the result list was not painted");
    }
}

qint64 showNs(FrmMain *window, const EngineRows &rows, PaintCounter &counter)
{
    const qint64 start = bench::threadCpuNs();
    for (int engine = 0; engine < kEngineCount; ++engine) {
        window->onSourceRows(engine, rows[engine]);
        window->onSourceAnswered(engine, int(rows[engine].size()));
        processUntilPainted(counter);
    }
    return bench::threadCpuNs() - start;
}

void clearList(FrmMain *window, PaintCounter &counter)
{
    window->resultModel()->clear();
    processUntilPainted(counter);
}

} // namespace

int main(int argc, char **argv)
{
    bench::choosePlatform();
    qputenv("http_proxy", bench::closedAddress().toUtf8());
    setUpProcess();
    QApplication app(argc, argv);

    std::array<QString, kEngineCount> pages;
    for (int engine = 0; engine < kEngineCount; ++engine)
        pages[engine] = QString::fromUtf8(bench::bigSearchPage(engine, bench::kHitsPerEngine, bench::kSearchPageBytes));

    QTemporaryDir folder;
    // As the program starts its window; the notice check begins only once
    // the window has been painted, so the watch on its end is in time.
    FrmMain *window = openMainWindow(folder.path());
    QSignalSpy notice(window, &FrmMain::noticeCheckFinished);
    if (!notice.wait(kGiveUpMs))
        qFatal("the notice check did not end");
    PaintCounter counter;
    window->listView1()->viewport()->installEventFilter(&counter);

    EngineRows rows;
    (void)parseNs(pages, rows);
    (void)showNs(window, rows, counter);
    std::vector<double> parse, show, ratios;
    for (int run = 0; run < bench::kRuns; ++run) {
        clearList(window, counter);
        rows = {};
        parse.push_back(double(parseNs(pages, rows)) / 1e6);
        show.push_back(double(showNs(window, rows, counter)) / 1e6);
        ratios.push_back(show.back() / parse.back());
        if (window->resultModel()->rowCount() != kEngineCount * bench::kHitsPerEngine)
            qFatal("the list shows the wrong number of rows");
    }
    const double ratio = bench::median(ratios);
    bench::report("big_lists",
                  u"%1 (show %2ms parse %3ms)"_s.arg(ratio, 0, 'f', 2)
                      .arg(bench::median(show), 0, 'f', 1)
                      .arg(bench::median(parse), 0, 'f', 1),
                  u"<=%1"_s.arg(kGoal, 0, 'f', 2), ratio <= kGoal);
    delete window;
    return 0;
}
