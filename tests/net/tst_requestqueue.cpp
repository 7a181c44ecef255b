#include "net/requestqueue.h"

#include <QList>
#include <QTest>

#include <memory>

// The queue of an operation's requests: never more than its limit in flight,
// the rest in the order added.
class TestRequestQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithinTheLimitInOrder()
    {
        net::RequestQueue queue(3);
        QList<int> started;
        for (int i = 0; i < 7; ++i)
            queue.add([&started, i] { started.append(i); });
        QCOMPARE(started, (QList<int>{0, 1, 2}));
        QCOMPARE(queue.running(), 3);
        QCOMPARE(queue.waiting(), 4);

        queue.finished();
        QCOMPARE(started, (QList<int>{0, 1, 2, 3}));
        queue.addFirst([&started] { started.append(100); });
        QCOMPARE(queue.waiting(), 4);
        queue.finished();
        queue.finished();
        QCOMPARE(started, (QList<int>{0, 1, 2, 3, 100, 4}));
        for (int i = 0; i < 10; ++i)
            queue.finished();
        QCOMPARE(started, (QList<int>{0, 1, 2, 3, 100, 4, 5, 6}));
        QCOMPARE(queue.running(), 0);
        QCOMPARE(queue.waiting(), 0);
    }

    // Requests that end while they are being started (a refused address)
    // let the next ones start, without a call nested per request.
    void requestsThatEndAtOnce()
    {
        net::RequestQueue queue(2);
        int started = 0;
        int deepest = 0;
        int depth = 0;
        for (int i = 0; i < 10000; ++i) {
            queue.add([&] {
                ++started;
                ++depth;
                deepest = qMax(deepest, depth);
                queue.finished();
                --depth;
            });
        }
        QCOMPARE(started, 10000);
        QCOMPARE(deepest, 1);
        QCOMPARE(queue.running(), 0);
    }

    void clearForgetsWhatWaits()
    {
        net::RequestQueue queue(1);
        int started = 0;
        for (int i = 0; i < 5; ++i)
            queue.add([&started] { ++started; });
        queue.clear();
        queue.finished();
        QCOMPARE(started, 1);
        QCOMPARE(queue.waiting(), 0);
    }

    void limitIsAtLeastOne()
    {
        net::RequestQueue queue(0);
        QCOMPARE(queue.limit(), 1);
        QCOMPARE(net::RequestQueue().limit(), net::kMaxRequestsInFlight);
    }
};

QTEST_APPLESS_MAIN(TestRequestQueue)
#include "tst_requestqueue.moc"
