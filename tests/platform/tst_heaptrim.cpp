// Handing the heap's free pages back from several threads at once. The
// window asks for it after searches and openings, from the pool, and asks
// made close together run side by side.
#include "platform/platform.h"

#include <QTest>

#include <latch>
#include <thread>
#include <vector>

class TestHeapTrim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstTrimsTogether();
};

namespace {

// Starts `threads` trims at the same moment and waits for them.
void trimTogether(int threads)
{
    std::latch ready(threads);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&ready] {
            ready.arrive_and_wait();
            platform::returnFreeHeapPages();
        });
    }
    for (std::thread &thread : running)
        thread.join();
}

} // namespace

// The first trims of the process, all released at once: where glibc's own
// heap has never been used (a sanitizer's allocator stands in for it), the
// first trim sets it up, and a second one must not walk it half set up.
void TestHeapTrim::firstTrimsTogether()
{
    trimTogether(8);
}

QTEST_GUILESS_MAIN(TestHeapTrim)
#include "tst_heaptrim.moc"
