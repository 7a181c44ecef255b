#include "platform.h"

#include <QFile>

#include <ctime>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace platform {

void returnBigBlocksToSystem()
{
#ifdef __GLIBC__
    // Pages of megabytes pass through the program: search answers, detail
    // pages and their decoded texts. glibc raises its threshold for giving
    // blocks their own mapping to the largest block freed so far; after the
    // first big page, later ones come from the heap, which keeps their memory
    // once they are freed. A fixed threshold hands every big block back.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void returnFreeHeapPages()
{
#ifdef __GLIBC__
    // One at a time. glibc sets its heap up on the first call that needs it,
    // and malloc_trim does not wait for a set-up another thread has begun: a
    // second trim can walk bins not linked yet. That only happens where glibc
    // never allocated before, as when a sanitizer's allocator stands in for
    // it, but it crashes there.
    static std::mutex trimming;
    const std::lock_guard lock(trimming);
    malloc_trim(0);
#endif
}

bool lowerThisThreadPriority()
{
#ifdef Q_OS_LINUX
    // On Linux the nice value belongs to the thread, not to the process.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) == 0;
#else
    return false;
#endif
}

qint64 residentKb()
{
#ifdef Q_OS_LINUX
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
#endif
    return -1;
}

qint64 threadCpuNs()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#endif
    return qint64(std::clock()) * (1'000'000'000 / CLOCKS_PER_SEC);
}

} // namespace platform
