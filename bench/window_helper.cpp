// morlavi-bench-window: the child process of the start-up and memory
// benchmarks. It starts one window and tells on stdout when that window has
// been painted for the first time, with the resident memory at that moment:
//   morlavi-bench-window bare              a bare window: one QWidget of the
//                                          main window's size holding one label
//                                          with a Chinese text
//   morlavi-bench-window morlavi <folder>  the main window, started as the
//                                          program starts it, from <folder>
//   morlavi-bench-window big <folder>      the same, then the big search and
//                                          the big opening (the http_proxy
//                                          must lead to the big engines)
// Lines: "painted <kB> <mpv or ->" (whether the player's engine is loaded),
// and in big mode "searched <kB>" once the search's
// rows are shown and "big <kB> <rows> <entries>" once the opened page is.
// Anything unexpected ends the process with a message on stderr and a
// non-zero code.

#include "benchkit.h"

#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "app/windows/startup.h"
#include "controls/twips.h"
#include "detail/hitopener.h"
#include "search/searchdriver.h"
#include "sources/form/engines.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long the window gets to show a result before the memory is read (and
// to hand the heap's free pages back, which it does shortly after).
constexpr int kSettleMs = 1000;

void say(const QString &line)
{
    QTextStream(stdout) << line << Qt::endl;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "morlavi-bench-window: %s\n", what);
    std::fflush(stderr);
    std::_Exit(3);
}

// Calls `then` once, right after the first paint of `window` has ended (the
// paint of a whole window, children included, is one pass).
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, std::function<void()> then) : QObject(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, std::exchange(m_then, nullptr), Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

// Whether the player's engine (libmpv, or our module around it) is mapped.
bool playerEngineLoaded()
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = maps.readAll();
    return all.contains("libmpv") || all.contains("morlavi-mpv");
}

// With MORLAVI_BENCH_MAPS naming a folder, the memory map of the big
// reading (smaps) is kept there.
void keepMaps()
{
    const QString folder = qEnvironmentVariable("MORLAVI_BENCH_MAPS");
    QFile maps(u"/proc/self/smaps"_s);
    if (folder.isEmpty() || !maps.open(QIODevice::ReadOnly))
        return;
    QFile file(u"%1/helper-%2.smaps"_s.arg(folder).arg(QCoreApplication::applicationPid()));
    if (file.open(QIODevice::WriteOnly))
        file.write(maps.readAll());
}

// The big search, then opening the first row (engine 0's first hit, whose
// page is big); reports once both are on the screen.
void runBig(FrmMain *window)
{
    auto *search = window->findChild<SearchDriver *>();
    auto *opener = window->findChild<HitOpener *>();
    auto *command2 = window->findChild<QPushButton *>(u"Command2"_s);
    if (!search || !opener || !command2)
        fail("the window lacks its search or opener");
    QObject::connect(search, &SearchDriver::searchFinished, window, [window] {
        // The first row, as the memory benchmark opens it in the real program.
        const int row = 0;
        if (window->resultModel()->rowCount() != kEngineCount * bench::kHitsPerEngine)
            fail("the big search gave the wrong number of rows");
        QTimer::singleShot(kSettleMs, window, [window, row] {
            say(u"searched %1"_s.arg(bench::residentKb()));
            window->openHit(row);
        });
    });
    QObject::connect(opener, &HitOpener::opened, window, [window] {
        QTimer::singleShot(kSettleMs, window, [window] {
            if (!window->isDetailPageShown())
                fail("the opening did not show the detail page");
            keepMaps();
            say(u"big %1 %2 %3"_s.arg(bench::residentKb())
                    .arg(window->resultModel()->rowCount())
                    .arg(window->list1()->count() + window->list2()->count()));
            QCoreApplication::exit(0);
        });
    });
    window->text1()->setText(u"庆余年"_s);
    command2->click();
}

} // namespace

int main(int argc, char *argv[])
{
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    if (!bare)
        setUpProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Morlavi"_s);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);

    if (bare) {
        QWidget window;
        window.setFixedSize(TwipRect{0, 0, 10095, 7965}.toPixels().size());
        auto *label = new QLabel(u"全局搜索引擎配置载入成功，当前可用引擎数【4】"_s, &window);
        label->move(20, 20);
        new FirstPaint(&window, [] {
            say(u"painted %1"_s.arg(bench::residentKb()));
            QCoreApplication::exit(0);
        });
        window.show();
        return app.exec();
    }

    if ((mode != u"morlavi"_s && mode != u"big"_s) || args.size() < 3)
        fail("usage: morlavi-bench-window bare | morlavi <folder> | big <folder>");
    // As the program starts its window. No paint can come before the event
    // loop runs, so the watch on the first one is set up in time.
    QPointer<FrmMain> window = openMainWindow(args.at(2));
    const bool big = mode == u"big"_s;
    new FirstPaint(window, [window, big] {
        say(u"painted %1 %2"_s.arg(bench::residentKb()).arg(playerEngineLoaded() ? u"mpv"_s : u"-"_s));
        if (big)
            runBig(window);
        else
            QCoreApplication::exit(0);
    });
    const int code = app.exec();
    delete window.data();
    return code;
}
