// Start-up: the time from starting the process to the end of the first paint
// of the main window, with the result list set up and the notice server
// unreachable, over the same time for a bare Qt window started the same way
// (one QWidget of the same size holding one label with a Chinese text, so
// that both load the CJK font).
//
// Two figures: "startup" for the starts a user has every day, whose program
// folder already holds "List", "SkinH.dll" and "Skin.she" (written by an
// untimed first start in a new temporary folder), and "startup_first" for
// the very first start, in a new empty folder each time, which writes those
// files before the window shows. An untimed start of each window first
// brings the libraries into the page cache.
//
// The windows are started by morlavi-bench-window, on the platform
// QT_QPA_PLATFORM names (offscreen where it names none), one after the
// other, kRuns times; each figure is the median of the per-run ratios.

#include "benchkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Everyday starts are held to the closer goal; the very first start also
// writes the program folder's entries.
constexpr double kGoal = 1.3;
constexpr double kFirstGoal = 1.5;
constexpr int kGiveUpMs = 60'000;

// Milliseconds from starting the helper to its "painted" line.
double startToPaint(const QProcessEnvironment &env, const QStringList &args)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QStringLiteral(MORLAVI_BENCH_WINDOW), args);
    double paintedMs = -1;
    while (paintedMs < 0 && clock.elapsed() < kGiveUpMs) {
        if (!child.canReadLine() && !child.waitForReadyRead(kGiveUpMs))
            break;
        while (child.canReadLine()) {
            if (child.readLine().startsWith("painted ")) {
                paintedMs = double(clock.nsecsElapsed()) / 1e6;
                break;
            }
        }
    }
    if (!child.waitForFinished(kGiveUpMs) || child.exitCode() != 0 || paintedMs < 0)
        qFatal("the window helper failed (%s)", qPrintable(args.join(u' ')));
    return paintedMs;
}

void report(const char *name, double goal, const std::vector<double> &ratios, const std::vector<double> &morlavi,
            const std::vector<double> &bare)
{
    const double ratio = bench::median(ratios);
    bench::report(name,
                  u"%1 (morlavi %2ms bare %3ms)"_s.arg(ratio, 0, 'f', 2)
                      .arg(bench::median(morlavi), 0, 'f', 0)
                      .arg(bench::median(bare), 0, 'f', 0),
                  u"<=%1"_s.arg(goal, 0, 'f', 2), ratio <= goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The notice server's address leads nowhere: the port is closed.
    const QProcessEnvironment env = bench::childEnvironment(bench::closedAddress());
    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");
    const QStringList morlaviArgs = {u"morlavi"_s, folder.path()};
    (void)startToPaint(env, {u"bare"_s});
    (void)startToPaint(env, morlaviArgs);

    std::vector<double> bare, later, first, laterRatios, firstRatios;
    for (int run = 0; run < bench::kRuns; ++run) {
        bare.push_back(startToPaint(env, {u"bare"_s}));
        later.push_back(startToPaint(env, morlaviArgs));
        QTemporaryDir empty;
        if (!empty.isValid())
            qFatal("no temporary folder");
        first.push_back(startToPaint(env, {u"morlavi"_s, empty.path()}));
        laterRatios.push_back(later.back() / bare.back());
        firstRatios.push_back(first.back() / bare.back());
    }
    report("startup", kGoal, laterRatios, later, bare);
    report("startup_first", kFirstGoal, firstRatios, first, bare);
    return 0;
}
