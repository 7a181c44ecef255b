#include "memorytrim.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace {

// Long enough for the objects of a finished search or opening, deleted
// later, to be gone.
constexpr int kDelayMs = 200;

// A trim is waiting for its moment or running: asks meanwhile join it.
std::atomic_bool g_trimAhead = false;

} // namespace

void returnFreeMemorySoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || g_trimAhead.exchange(true))
        return;
    // Walking every arena takes a few milliseconds: not on the window's thread.
    QTimer::singleShot(kDelayMs, app, [] {
        QThreadPool::globalInstance()->start([] {
            g_trimAhead = false; // what is freed from here on waits for the next ask
            platform::returnFreeHeapPages();
        });
    });
}
