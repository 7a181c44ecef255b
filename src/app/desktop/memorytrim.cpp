#include "memorytrim.h"

#include "platform/platform.h"

#include <QThreadPool>
#include <QTimer>

namespace {

// Long enough for the objects of a finished search or opening, deleted
// later, to be gone.
constexpr int kDelayMs = 200;

} // namespace

void returnFreeMemorySoon()
{
    // Walking every arena takes a few milliseconds: not on the window's thread.
    QTimer::singleShot(kDelayMs, [] { QThreadPool::globalInstance()->start([] { platform::returnFreeHeapPages(); }); });
}
