// Memory: the resident memory (VmRSS) of the main window's process after its
// first paint, and after a search that fills 20,000 rows (four engines with
// 5,000 hits each, about 2 MB per answer) followed by opening a hit whose
// page holds 20,000 play entries (about 5 MB), each compared with a bare Qt
// window (one QWidget of the same size holding one label with a Chinese
// text) after its first paint. The figures are how much more the main
// window holds, from the medians of kRuns starts of each, one after the
// other, on the platform QT_QPA_PLATFORM names (offscreen where it names
// none). The engines are played by a loopback server in this
// process; morlavi-bench-window reads its own memory.

#include "benchkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kGoalMb = 15;
constexpr int kGiveUpMs = 120'000;

struct Readings
{
    double paintedMb = -1;
    double searchedMb = -1;
    double bigMb = -1;
    int bigEntries = -1; // play entries shown after the big opening
};

Readings run(const QProcessEnvironment &env, const QStringList &args)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(MORLAVI_BENCH_WINDOW), args);
    if (!child.waitForFinished(kGiveUpMs) || child.exitCode() != 0)
        qFatal("the window helper failed (%s)", qPrintable(args.join(u' ')));
    Readings readings;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "painted")
            readings.paintedMb = words.value(1).toDouble() / 1024;
        else if (words.value(0) == "searched")
            readings.searchedMb = words.value(1).toDouble() / 1024;
        else if (words.value(0) == "big") {
            readings.bigMb = words.value(1).toDouble() / 1024;
            readings.bigEntries = words.value(3).toInt();
        }
    }
    return readings;
}

QString megabytes(double value)
{
    return QString::number(value, 'f', 1) + u"MB"_s;
}

// `complete` is false when the window held less than it was given: its
// figure then says nothing and is short whatever it is.
void reportExtra(const char *name, double morlavi, double bare, const QString &more = {}, bool complete = true)
{
    const double extra = morlavi - bare;
    bench::report(name,
                  u"+%1 (morlavi %2 bare %3%4)"_s.arg(megabytes(extra), megabytes(morlavi), megabytes(bare), more),
                  u"<=+%1"_s.arg(megabytes(kGoalMb)), complete && extra <= kGoalMb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::ServerThread server(bench::bigSiteHandler());
    const QProcessEnvironment env = bench::childEnvironment(server.baseUrl());

    std::vector<double> bare, started, searched, big;
    // The search's 20,000 rows are checked by the window helper; the play
    // entries of the opened page are counted here.
    constexpr int kEntries = 2 * bench::kEntriesPerSource;
    int fewestEntries = kEntries;
    for (int i = 0; i < bench::kRuns; ++i) {
        bare.push_back(run(env, {u"bare"_s}).paintedMb);
        QTemporaryDir folder;
        const Readings morlavi = run(env, {u"big"_s, folder.path()});
        if (morlavi.paintedMb < 0 || morlavi.bigMb < 0)
            qFatal("the window helper reported no memory");
        started.push_back(morlavi.paintedMb);
        searched.push_back(morlavi.searchedMb);
        big.push_back(morlavi.bigMb);
        fewestEntries = std::min(fewestEntries, morlavi.bigEntries);
    }
    reportExtra("memory_start", bench::median(started), bench::median(bare));
    const bool allEntries = fewestEntries == kEntries;
    reportExtra("memory_big", bench::median(big), bench::median(bare),
                u", after the search alone %1%2"_s.arg(
                    megabytes(bench::median(searched)),
                    allEntries ? QString() : u", only %1 of %2 play entries shown"_s.arg(fewestEntries).arg(kEntries)),
                allEntries);
    return 0;
}
