/*
 * Exercises JobPool, which runs a work function for items on several threads and calls a hand-over
 * function for each finished item on the calling thread, in ascending item order. Items come
 * either from a fixed count or from a feed function asked for item after item until it returns
 * false. The tests check order, real overlap, how far feeding runs ahead of hand-over, nested
 * event loops inside work, and stopping through a std::stop_token.
 */
#include "core/batch/JobPool.h"

#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <numeric>
#include <vector>

// The job pool: items on several threads, handed over in item order.
class JobPoolTest : public QObject {
    Q_OBJECT
  private slots:
    void handsOverInOrderWhileRunningAtOnce();
    void feedsNoFurtherAheadThanItsCapacity();
    void itemsMayRunAnEventLoop();
    void stopStartsNothingMoreAndHandsOverWhatRan();
};

void JobPoolTest::handsOverInOrderWhileRunningAtOnce() {
    // Early items take longest, so they finish last on two threads.
    const int count = 12;
    std::vector<int> runs(count, 0);
    // running counts work calls in progress; mostAtOnce keeps the highest value running reached,
    // so the test can tell whether both threads were busy at once.
    std::atomic<int> running = 0, mostAtOnce = 0;
    QList<int> handed;
    const auto callingThread = QThread::currentThread();
    JobPool(2).run(
        count,
        [&](int item) {
            const int now = ++running;
            // Raises mostAtOnce to now only when now is larger: a failed compare_exchange_weak
            // reloads seen and the loop ends once seen >= now, e.g. seen 1, now 2 stores 2.
            for (int seen = mostAtOnce; seen < now && !mostAtOnce.compare_exchange_weak(seen, now);)
                ;
            // Item 0 sleeps 12 ms and item 11 sleeps 1 ms, so later items finish first and the
            // hand-over must hold them back until earlier ones are done.
            QThread::msleep(count - item);
            ++runs[std::size_t(item)];
            --running;
        },
        [&](int item) {
            // Checked for each item, since hand-over must happen on the thread that called run.
            QCOMPARE(QThread::currentThread(), callingThread);
            handed.append(item);
        });
    QList<int> expected(count);
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(handed, expected);
    QVERIFY(std::all_of(runs.begin(), runs.end(), [](int n) { return n == 1; }));
    // With a pool of 2, a peak of exactly 2 shows both threads worked together and never more.
    QCOMPARE(mostAtOnce.load(), 2);
}

void JobPoolTest::feedsNoFurtherAheadThanItsCapacity() {
    // Items kept in a ring of capacity() slots, as a caller streaming its
    // inputs keeps them: a slot is never refilled before its item is handed over.
    JobPool pool(2);
    // Twenty laps of the ring plus 3, so the last lap fills the ring only partly.
    const int count = 20 * pool.capacity() + 3;
    std::vector<int> ring(std::size_t(pool.capacity()), -1);
    int handed = 0, fedAhead = 0;
    QList<int> results;
    pool.run(
        [&](int item) {
            if (item == count)
                return false;
            // item - handed is how many items the feed runs ahead of the hand-over; its peak is
            // checked below to stay under capacity(), so no slot is refilled before its item was
            // handed over.
            fedAhead = std::max(fedAhead, item - handed);
            ring[std::size_t(item % pool.capacity())] = item;
            return true;
        },
        [&](int item) {
            auto& slot = ring[std::size_t(item % pool.capacity())];
            if (item % 7 == 0)
                QThread::usleep(200); // some items lag behind the others
            // Work rewrites the slot in place from a worker thread, so results equal 2 * i only if
            // no later item shares the slot while this one is in flight.
            slot = slot * 2;
        },
        [&](int item) {
            results.append(ring[std::size_t(item % pool.capacity())]);
            // handed becomes the count handed over so far, e.g. 5 after item 4.
            handed = item + 1;
        });
    QCOMPARE(results.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(results[i], 2 * i);
    QVERIFY(fedAhead < pool.capacity());
}

void JobPoolTest::itemsMayRunAnEventLoop() {
    std::vector<int> results(6, 0);
    JobPool(3).run(
        6,
        [&](int item) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, [&] {
                results[std::size_t(item)] = item * 10;
                loop.quit();
            });
            // The worker thread spins its own event loop until the 5 ms timer, whose context is
            // loop, stores the result and quits it.
            loop.exec();
        },
        [](int) {});
    QCOMPARE(results, (std::vector<int>{0, 10, 20, 30, 40, 50}));
}

void JobPoolTest::stopStartsNothingMoreAndHandsOverWhatRan() {
    std::stop_source stop;
    std::atomic<int> started = 0;
    QList<int> handed;
    JobPool(2).run(
        100,
        [&](int item) {
            // Atomic because both worker threads count here.
            ++started;
            // The stop is requested from inside work; run sees it through the token passed as its
            // last argument.
            if (item == 5)
                stop.request_stop();
            QThread::msleep(2);
        },
        [&](int item) { handed.append(item); }, stop.get_token());
    // Stopping at item 5 of 100 must leave some items unstarted.
    QVERIFY(started < 100);
    // Every item that started is still handed over, in order from 0 with no gap, as the loop below
    // checks.
    QCOMPARE(handed.size(), started.load());
    for (int i = 0; i < handed.size(); ++i)
        QCOMPARE(handed[i], i);
}

QTEST_GUILESS_MAIN(JobPoolTest)
#include "JobPoolTest.moc"
