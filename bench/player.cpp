// The built-in player, beside the mpv command line on the same clip, from
// the same loopback server, on the same X server:
//
// - player_first_frame: from triggering "播放" (actionPlay) on an entry of the
//   detail page to the end of the first paint of a picture in playerView
//   (the engine's OpenGL widget swapping the frame that shows it), over the
//   time from starting `mpv --no-config --vo=gpu --gpu-sw --ao=null
//   --frames=1 <address>` to its exit. Loading the engine's module (libmpv,
//   the OpenGL widgets) and making the player window count against the
//   program, starting and ending a process against mpv. Every run is a new
//   process of the program (the module loads once per process), its main
//   window already open when the clock starts. kRuns runs, alternating, after
//   one untimed run of each; the figure is the median of the per-run ratios.
// - player_cost: the processor time of the whole program (every thread, from
//   the process's own clock) over 20 s of playback, over mpv's (its
//   /proc/<pid>/stat) over 20 s of playing the same clip in a window of the
//   same size, with the options the built-in player gives libmpv (no
//   hardware decoding, audio to the null output when no device opens, no
//   scripts, no on-screen controller). Both spans begin a second after
//   playback began. The program draws through libmpv's render API into its
//   widget, mpv through its own OpenGL output ("gpu"); under Xvfb both render
//   with Mesa's software renderer, which mpv only accepts when told so
//   (--gpu-sw).
// - player_window: the longest gap between two ticks of a 5 ms timer on the
//   window's thread over those 20 s of playback, against the same for the
//   idle main window over 20 s before the play.
//
// The clip (640×360, 25 frames a second, with a tone, cut into segments of
// two seconds) is made by ffmpeg when the benchmark starts. The program is
// this executable started again with "play"; the window needs an X server
// with OpenGL (scripts/bench.sh runs it under Xvfb only).

#include "benchkit.h"
#include "stallwatch.h"
#include "testclips.h"
#include "windowticks.h"

#include "app/player/mediaengineloader.h"
#include "app/player/playerview.h"
#include "app/player/playerwindow.h"
#include "app/widgets/autosizelabel.h"
#include "app/widgets/playentrylist.h"
#include "app/windows/frmmain.h"
#include "app/windows/startup.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <ctime>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kFirstFrameGoal = 1.2;
constexpr double kCostGoal = 1.15;
constexpr int kPlaybackMs = 20'000;
constexpr int kSettleMs = 1'000;
constexpr int kClipSeconds = 40;
constexpr int kGiveUpMs = 120'000;
const QString kClipPicture = u"testsrc2=size=640x360:rate=25"_s;

// The options the built-in player gives libmpv, as mpv's command line takes
// them (the engine's own "vo=libmpv" being what "vo=gpu" is for a window of
// mpv's own).
const QStringList kPlayerOptions = {
    u"--no-config"_s,
    u"--vo=gpu"_s,
    u"--gpu-sw"_s,
    u"--hwdec=no"_s,
    u"--load-scripts=no"_s,
    u"--ytdl=no"_s,
    u"--osc=no"_s,
    u"--input-default-bindings=no"_s,
    u"--input-vo-keyboard=no"_s,
    u"--keep-open=no"_s,
    u"--audio-fallback-to-null=yes"_s,
    u"--video-timing-offset=0"_s,
};

qint64 processCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Processor time of another process, every thread of it; -1 when it is gone.
qint64 childCpuNs(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name (which may hold blanks), from the
    // third on: utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks * 1'000'000'000 / sysconf(_SC_CLK_TCK);
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- The program's side ("play <mode> <address> <folder>")

// Waits for the first picture after a play: the engine's widget swapping its
// first frame once the view has said "playing".
class FirstFrame : public QObject
{
    Q_OBJECT

public:
    explicit FirstFrame(PlayerView *view) : m_view(view)
    {
        QWidget *picture = view->findChild<QWidget *>(u"mpvPicture"_s);
        if (!picture)
            qFatal("the player has no picture");
        // By name: the benchmark does not link the OpenGL widgets, which the
        // module loads with the engine.
        connect(picture, SIGNAL(frameSwapped()), this, SLOT(onSwapped()));
        connect(view, &PlayerView::stateChanged, this, [this] {
            if (m_view->stateValue() == PlayerView::State::Playing)
                m_playing = true;
            else if (m_view->stateValue() == PlayerView::State::Failed)
                qFatal("the player failed");
        });
        QTimer::singleShot(kGiveUpMs, &m_loop, [] { qFatal("no picture came"); });
    }

    void wait() { m_loop.exec(); }

private Q_SLOTS:
    void onSwapped()
    {
        if (m_playing)
            m_loop.quit();
    }

private:
    PlayerView *m_view;
    QEventLoop m_loop;
    bool m_playing = false;
};

// Counts the frames the picture shows.
class SwapCount : public QObject
{
    Q_OBJECT

public:
    explicit SwapCount(QWidget *picture) { connect(picture, SIGNAL(frameSwapped()), this, SLOT(onSwapped())); }
    int count() const { return m_count; }

private Q_SLOTS:
    void onSwapped() { ++m_count; }

private:
    int m_count = 0;
};

int playMain(int argc, char **argv)
{
    if (argc != 5)
        qFatal("usage: bench_player play first-frame|playback <address> <folder>");
    setUpProcess();
    bench::StallWatch app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString address = QString::fromLocal8Bit(argv[3]);
    mediaengineloader::setModuleFile(QStringLiteral(MORLAVI_MPV_MODULE));

    FrmMain *window = openMainWindow(QString::fromLocal8Bit(argv[4]));
    QSignalSpy notice(window, &FrmMain::noticeCheckFinished);
    if (!notice.wait(kGiveUpMs))
        qFatal("the notice check did not end");
    window->label3()->setText(u"测试片"_s);
    window->list2()->addItem(u"第1集$"_s + address);
    window->list2()->setCurrentRow(0);
    auto *play = window->findChild<QAction *>(u"actionPlay"_s);
    if (!play)
        qFatal("no actionPlay");

    QTextStream out(stdout);
    bench::TickGaps ticks;
    double idleMs = 0;
    if (mode == u"playback"_s) {
        ticks.start();
        runFor(kPlaybackMs);
        idleMs = ticks.stop();
    }

    QElapsedTimer clock;
    clock.start();
    play->trigger();
    auto *player = window->findChild<PlayerWindow *>();
    if (!player)
        qFatal("the built-in player did not open");
    FirstFrame(player->view()).wait();
    const double frameMs = double(clock.nsecsElapsed()) / 1e6;
    out << "frame " << frameMs << Qt::endl;
    if (mode == u"playback"_s) {
        QWidget *picture = player->view()->findChild<QWidget *>(u"mpvPicture"_s);
        const qreal ratio = picture->devicePixelRatioF();
        out << "view " << qRound(picture->width() * ratio) << 'x' << qRound(picture->height() * ratio) << Qt::endl;
        runFor(kSettleMs);
        SwapCount swaps(picture);
        const qint64 cpu = processCpuNs();
        clock.restart();
        ticks.start();
        runFor(kPlaybackMs);
        const double gapMs = ticks.stop();
        const double cpuMs = double(processCpuNs() - cpu) / 1e6;
        const double wallMs = double(clock.nsecsElapsed()) / 1e6;
        if (player->view()->stateValue() != PlayerView::State::Playing)
            qFatal("the clip stopped playing: %s", qPrintable(player->view()->state()));
        out << "playback cpu " << cpuMs << " wall " << wallMs << " gap " << gapMs << " idle " << idleMs << " frames "
            << swaps.count() << Qt::endl;
    }
    delete window;
    return 0;
}

// ---- The benchmark's side

// The environment of mpv: the clip is on the loopback interface, and mpv's
// network layer would take a proxy from the environment.
QProcessEnvironment mpvEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// Starts the program in `mode` and gives its lines once it has ended.
QList<QByteArray> runProgram(const QString &mode, const QString &address)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");
    QProcess child;
    // The notice server's address leads nowhere: the port is closed. The
    // clip, on 127.0.0.1, never goes through a proxy.
    child.setProcessEnvironment(bench::childEnvironment(bench::closedAddress()));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {u"play"_s, mode, address, folder.path()});
    if (!child.waitForFinished(kGiveUpMs + 2 * kPlaybackMs) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0)
        qFatal("the program failed to play (%s)", qPrintable(mode));
    return child.readAllStandardOutput().split('\n');
}

// The number after `key` in `line` ("frame 512.3", "cpu 4012 wall …").
double valueAfter(const QByteArray &line, const QByteArray &key)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    const qsizetype at = words.indexOf(key);
    if (at < 0 || at + 1 >= words.size())
        qFatal("no %s in \"%s\"", key.constData(), line.constData());
    return words.at(at + 1).toDouble();
}

QByteArray lineStarting(const QList<QByteArray> &lines, const QByteArray &start)
{
    for (const QByteArray &line : lines) {
        if (line.startsWith(start))
            return line;
    }
    qFatal("the program did not say \"%s\"", start.constData());
}

double programFirstFrameMs(const QString &address)
{
    return valueAfter(lineStarting(runProgram(u"first-frame"_s, address), "frame "), "frame");
}

double mpvFirstFrameMs(const QString &address)
{
    QProcess mpv;
    mpv.setProcessEnvironment(mpvEnvironment());
    mpv.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    mpv.start(u"mpv"_s, {u"--no-config"_s, u"--vo=gpu"_s, u"--gpu-sw"_s, u"--ao=null"_s, u"--frames=1"_s, address});
    if (!mpv.waitForFinished(kGiveUpMs) || mpv.exitStatus() != QProcess::NormalExit || mpv.exitCode() != 0)
        qFatal("mpv failed: %s", mpv.readAll().constData());
    return double(clock.nsecsElapsed()) / 1e6;
}

// mpv's processor time over kPlaybackMs of playing `address` in a window of
// `size` ("<width>x<height>").
double mpvPlaybackCpuMs(const QString &address, const QString &size)
{
    QProcess mpv;
    mpv.setProcessEnvironment(mpvEnvironment());
    mpv.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = kPlayerOptions;
    args << u"--geometry=%1"_s.arg(size) << u"--quiet"_s << u"--term-playing-msg=MORLAVI-PLAYING"_s << address;
    mpv.start(u"mpv"_s, args);
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    while (!said.contains("MORLAVI-PLAYING")) {
        if (clock.elapsed() > kGiveUpMs || !mpv.waitForReadyRead(kGiveUpMs))
            qFatal("mpv did not start playing: %s", said.constData());
        said += mpv.readAll();
    }
    QEventLoop settle;
    QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
    settle.exec();
    const qint64 before = childCpuNs(mpv.processId());
    QEventLoop playing;
    QTimer::singleShot(kPlaybackMs, &playing, &QEventLoop::quit);
    playing.exec();
    const qint64 after = childCpuNs(mpv.processId());
    if (before < 0 || after < 0 || mpv.state() != QProcess::Running)
        qFatal("mpv stopped before the span ended: %s", QByteArray(said + mpv.readAll()).constData());
    mpv.terminate();
    if (!mpv.waitForFinished(kGiveUpMs)) {
        mpv.kill();
        mpv.waitForFinished(kGiveUpMs);
    }
    return double(after - before) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "play") == 0)
        return playMain(argc, argv);

    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != u"xcb"_s || qEnvironmentVariableIsEmpty("DISPLAY"))
        qFatal("the player draws with OpenGL: run this under an X server with QT_QPA_PLATFORM=xcb");
    QTemporaryDir clips;
    QString error;
    if (!clips.isValid() || !testclips::make(clips.filePath(u"clip"_s), kClipSeconds, &error, kClipPicture))
        qFatal("ffmpeg could not make the clip: %s", qPrintable(error));
    const bench::ServerThread server(testclips::fileHandler(clips.path()));
    const QString address = server.baseUrl() + u"/clip/index.m3u8"_s;

    (void)programFirstFrameMs(address);
    (void)mpvFirstFrameMs(address);
    std::vector<double> ratios, program, mpv;
    for (int run = 0; run < bench::kRuns; ++run) {
        program.push_back(programFirstFrameMs(address));
        mpv.push_back(mpvFirstFrameMs(address));
        ratios.push_back(program.back() / mpv.back());
    }
    const double ratio = bench::median(ratios);
    bench::report("player_first_frame",
                  u"%1 (morlavi %2ms mpv %3ms)"_s.arg(ratio, 0, 'f', 2)
                      .arg(bench::median(program), 0, 'f', 0)
                      .arg(bench::median(mpv), 0, 'f', 0),
                  u"<=%1"_s.arg(kFirstFrameGoal, 0, 'f', 2), ratio <= kFirstFrameGoal);

    const QList<QByteArray> lines = runProgram(u"playback"_s, address);
    const QByteArray playback = lineStarting(lines, "playback ");
    const QString size = QString::fromLatin1(lineStarting(lines, "view ").mid(5).trimmed());
    const double programCpuMs = valueAfter(playback, "cpu");
    const double mpvCpuMs = mpvPlaybackCpuMs(address, size);
    const double cost = programCpuMs / mpvCpuMs;
    bench::report("player_cost",
                  u"%1 (morlavi %2ms mpv %3ms of processor time in 20s, %4)"_s.arg(cost, 0, 'f', 2)
                      .arg(programCpuMs, 0, 'f', 0)
                      .arg(mpvCpuMs, 0, 'f', 0)
                      .arg(size),
                  u"<=%1"_s.arg(kCostGoal, 0, 'f', 2), cost <= kCostGoal);

    const double gapMs = valueAfter(playback, "gap");
    const double idleMs = valueAfter(playback, "idle");
    bench::report("player_window",
                  u"%1ms (idle %2ms, spans of %3ms, %4 frames shown)"_s.arg(gapMs, 0, 'f', 1)
                      .arg(idleMs, 0, 'f', 1)
                      .arg(kPlaybackMs)
                      .arg(valueAfter(playback, "frames"), 0, 'f', 0),
                  u"<=idle+%1ms"_s.arg(bench::kStallGoalMs, 0, 'f', 0), gapMs - idleMs <= bench::kStallGoalMs);
    return 0;
}

#include "player.moc"
