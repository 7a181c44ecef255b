#include "memorytrim.h"

#include <QThreadPool>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Long enough for the objects of a finished search or opening, deleted
// later, to be gone.
constexpr int kDelayMs = 200;

} // namespace

void returnFreeMemorySoon()
{
#if defined(__GLIBC__)
    // Walking every arena takes a few milliseconds: not on the window's thread.
    QTimer::singleShot(kDelayMs, [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); });
#endif
}
