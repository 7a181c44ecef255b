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
//
// memory_use is the second reading taken the way users run the program: the
// real morlavi executable, copied into a program folder of its own whose
// morlavi.ini names the loopback server as its HTTP proxy, started as a
// process on the X server, driven with xdotool as a user would (keyword,
// "全局搜索", a double-click on the first row), and its VmRSS read from
// /proc/<pid>/status half a second after the window has gone quiet (no
// processor time for 200 ms) once the opened page was sent. It needs a
// display, so only the run on the X server has it.
//
// With every start the memory benchmark also checks that the player's
// engine (libmpv and our module around it) is not loaded: the check is the
// "mpv_at_start" line.

#include "benchkit.h"

#include "sources/form/engines.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kGoalMb = 15;
constexpr int kGiveUpMs = 120'000;

struct Readings
{
    bool mpvLoaded = false; // the player's engine mapped at the first paint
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
        if (words.value(0) == "painted") {
            readings.paintedMb = words.value(1).toDouble() / 1024;
            readings.mpvLoaded = words.value(2) == "mpv";
        } else if (words.value(0) == "searched")
            readings.searchedMb = words.value(1).toDouble() / 1024;
        else if (words.value(0) == "big") {
            readings.bigMb = words.value(1).toDouble() / 1024;
            readings.bigEntries = words.value(3).toInt();
        }
    }
    return readings;
}

// ---- From outside: the real program, as users start it

// The player's engine among the libraries a process has mapped.
bool mapsMpv(const QByteArray &maps)
{
    return maps.contains("libmpv") || maps.contains("morlavi-mpv");
}

QByteArray readProc(qint64 pid, const char *file)
{
    QFile proc(u"/proc/%1/%2"_s.arg(pid).arg(QLatin1StringView(file)));
    return proc.open(QIODevice::ReadOnly) ? proc.readAll() : QByteArray();
}

double residentMbOf(qint64 pid)
{
    for (const QByteArray &line : readProc(pid, "status").split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// utime + stime of the process, in clock ticks.
qint64 cpuTicksOf(qint64 pid)
{
    const QByteArray stat = readProc(pid, "stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

void pause(int ms)
{
    QThread::msleep(ms);
}

// Waits until `done` holds, looking every 20 ms; false after `giveUpMs`.
bool waitFor(const std::function<bool()> &done, int giveUpMs = kGiveUpMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > giveUpMs)
            return false;
        pause(20);
    }
    return true;
}

// Waits until the process has used no processor time for 200 ms (at most
// one tick of the clock, which counts in steps of 10 ms).
bool waitQuiet(qint64 pid)
{
    qint64 since = cpuTicksOf(pid);
    int quietMs = 0;
    return waitFor([&] {
        const qint64 now = cpuTicksOf(pid);
        if (now - since > 1) {
            since = now;
            quietMs = 0;
        } else {
            quietMs += 20;
        }
        return quietMs >= 200;
    });
}

QString xdotool(const QStringList &args)
{
    QProcess tool;
    tool.start(u"xdotool"_s, args);
    if (!tool.waitForFinished(kGiveUpMs) || tool.exitCode() != 0)
        qFatal("xdotool %s failed", qPrintable(args.join(u' ')));
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// The program folder: the executable and its settings file, whose proxy is
// the loopback server.
bool prepareProgramFolder(const QString &folder, const QString &serverUrl)
{
    const QString program = folder + u"/morlavi"_s;
    if (!QFile::copy(QStringLiteral(MORLAVI_PROGRAM), program)
        || !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    const QUrl server(serverUrl);
    QSettings settings(folder + u"/morlavi.ini"_s, QSettings::IniFormat);
    settings.setValue(u"proxy/type"_s, u"http"_s);
    settings.setValue(u"proxy/host"_s, server.host());
    settings.setValue(u"proxy/port"_s, QString::number(server.port()));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// The user's environment: no proxy variables (the settings file names the
// proxy), the X server of this run.
QProcessEnvironment userEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    return env;
}

struct Outside
{
    bool mpvLoaded = false;
    double startedMb = -1;
    double usedMb = -1;
};

class Program
{
public:
    explicit Program(const QString &folder)
    {
        m_process.setProcessEnvironment(userEnvironment());
        m_process.setWorkingDirectory(folder);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(folder + u"/morlavi"_s, {});
        if (!m_process.waitForStarted(kGiveUpMs))
            qFatal("the program did not start");
        const QString title = u"^Morlavi V"_s;
        if (!waitFor([&] {
                QProcess search;
                search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, title});
                search.waitForFinished(kGiveUpMs);
                m_window = QString::fromLocal8Bit(search.readAllStandardOutput()).split(u'\n').value(0).trimmed();
                return !m_window.isEmpty() || m_process.state() != QProcess::Running;
            })
            || m_window.isEmpty())
            qFatal("the program's window did not show");
        for (const QString &line : xdotool({u"getwindowgeometry"_s, u"--shell"_s, m_window}).split(u'\n')) {
            if (line.startsWith(u"X="_s))
                m_x = line.mid(2).toInt();
            else if (line.startsWith(u"Y="_s))
                m_y = line.mid(2).toInt();
        }
    }

    ~Program()
    {
        m_process.kill();
        m_process.waitForFinished(kGiveUpMs);
    }

    qint64 pid() const { return m_process.processId(); }

    // A click (or double-click) at a place of the window given in twips.
    void click(int twipsX, int twipsY, bool twice = false)
    {
        xdotool({u"mousemove"_s, u"--sync"_s, QString::number(m_x + twipsX / 15), QString::number(m_y + twipsY / 15)});
        xdotool({u"click"_s, u"--repeat"_s, twice ? u"2"_s : u"1"_s, u"--delay"_s, u"80"_s, u"1"_s});
    }

private:
    QProcess m_process;
    QString m_window;
    int m_x = 0;
    int m_y = 0;
};

// With MORLAVI_BENCH_MAPS naming a folder, the memory map of each reading
// (smaps) is kept there: where to look when two readings differ.
void keepMaps(qint64 pid, const char *name)
{
    const QString folder = qEnvironmentVariable("MORLAVI_BENCH_MAPS");
    if (folder.isEmpty())
        return;
    static int count = 0;
    QFile file(u"%1/%2-%3.smaps"_s.arg(folder, QLatin1StringView(name)).arg(++count));
    if (file.open(QIODevice::WriteOnly))
        file.write(readProc(pid, "smaps"));
}

Outside runOutside(const QString &folder, bench::SiteCounts &counts)
{
    Outside readings;
    Program program(folder);
    if (!waitQuiet(program.pid()))
        qFatal("the program did not settle after its start");
    readings.startedMb = residentMbOf(program.pid());
    readings.mpvLoaded = mapsMpv(readProc(program.pid(), "maps"));
    // The keyword box, then "全局搜索" (Text1 and Command2 of the search page).
    // A click that comes while the window is still busy may miss what it
    // aims at: tried again until what it asks for is sent.
    const int searches = counts.searches + kEngineCount;
    program.click(120 + 3000, 240 + 135);
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"qingyunian"_s});
    const auto asked = [](const std::function<void()> &click, const std::function<bool()> &sent) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            click();
            if (waitFor(sent, kGiveUpMs / 4))
                return true;
        }
        return false;
    };
    if (!asked([&] { program.click(6360 + 600, 180 + 187); }, [&] { return counts.searches >= searches; }))
        qFatal("the program did not search");
    if (!waitQuiet(program.pid()))
        qFatal("the program did not settle after its search");
    // The first row of the result list (ListView1, below its header).
    const int details = counts.details + 1;
    if (!asked([&] { program.click(120 + 3000, 660 + 360 + 150, true); }, [&] { return counts.details >= details; }))
        qFatal("the program did not open the first row");
    if (!waitQuiet(program.pid()))
        qFatal("the program did not settle after the opening");
    pause(500);
    readings.usedMb = residentMbOf(program.pid());
    keepMaps(program.pid(), "outside");
    return readings;
}

bool onXServer()
{
    return qgetenv("QT_QPA_PLATFORM") == "xcb" && !qEnvironmentVariableIsEmpty("DISPLAY")
           && !QStandardPaths::findExecutable(u"xdotool"_s).isEmpty();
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
    auto counts = std::make_shared<bench::SiteCounts>();
    const bench::ServerThread server(bench::bigSiteHandler(counts));
    const QProcessEnvironment env = bench::childEnvironment(server.baseUrl());

    // The program as users start it, in a folder of its own; the first start
    // writes the folder's entries and is not counted.
    const bool outside = onXServer();
    QTemporaryDir programFolder;
    if (outside) {
        if (!programFolder.isValid() || !prepareProgramFolder(programFolder.path(), server.baseUrl()))
            qFatal("cannot prepare the program folder");
        Program first(programFolder.path());
        (void)waitQuiet(first.pid());
    }

    bool mpvLoaded = false;
    std::vector<double> bare, started, searched, big, outsideStarted, outsideUsed;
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
        mpvLoaded = mpvLoaded || morlavi.mpvLoaded;
        started.push_back(morlavi.paintedMb);
        searched.push_back(morlavi.searchedMb);
        big.push_back(morlavi.bigMb);
        fewestEntries = std::min(fewestEntries, morlavi.bigEntries);
        if (outside) {
            const Outside user = runOutside(programFolder.path(), *counts);
            mpvLoaded = mpvLoaded || user.mpvLoaded;
            outsideStarted.push_back(user.startedMb);
            outsideUsed.push_back(user.usedMb);
        }
    }
    reportExtra("memory_start", bench::median(started), bench::median(bare));
    const bool allEntries = fewestEntries == kEntries;
    reportExtra("memory_big", bench::median(big), bench::median(bare),
                u", after the search alone %1%2"_s.arg(
                    megabytes(bench::median(searched)),
                    allEntries ? QString() : u", only %1 of %2 play entries shown"_s.arg(fewestEntries).arg(kEntries)),
                allEntries);
    if (outside)
        reportExtra("memory_use", bench::median(outsideUsed), bench::median(bare),
                    u", the program from outside, at its start %1"_s.arg(megabytes(bench::median(outsideStarted))));
    bench::report("mpv_at_start", mpvLoaded ? u"loaded"_s : u"not loaded"_s, u"=not loaded"_s, !mpvLoaded);
    return 0;
}
