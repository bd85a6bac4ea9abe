#include "core/batch/JobPool.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// What the workers and the calling thread share: how many items were fed and
// started, which are finished (a ring of the items not yet handed over), and
// how far the hand-over has come.
struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    int fed = 0;
    bool fedAll = false;
    int next = 0;
    int handed = 0;
    int running = 0;
    int idleWorkers = 0;
    bool callerWaits = false;
    std::vector<char> finished;
};

} // namespace

JobPool::JobPool(int jobs) : jobs_(jobs > 0 ? jobs : defaultJobs()) {}

int JobPool::defaultJobs() {
    return std::max(1, QThread::idealThreadCount());
}

int JobPool::capacity() const {
    return std::max(4 * jobs_, 64);
}

void JobPool::run(int count, const Work& work, const Done& done, std::stop_token stop) {
    run([count](int item) { return item < count; }, work, done, stop);
}

void JobPool::run(const Feed& feed, const Work& work, const Done& done, std::stop_token stop) {
    Queue queue;
    const int ahead = capacity();
    queue.finished.assign(std::size_t(ahead), false);
    const auto finished = [&](int item) -> char& {
        return queue.finished[std::size_t(item % ahead)];
    };
    const auto startable = [&] { return queue.next < queue.fed && !stop.stop_requested(); };
    const auto room = [&] {
        return !queue.fedAll && !stop.stop_requested() && queue.fed < queue.handed + ahead;
    };
    const auto handable = [&] { return queue.handed < queue.next && finished(queue.handed); };
    // Every item that will start has started and ended.
    const auto over = [&] {
        return queue.running == 0 &&
               (stop.stop_requested() || (queue.fedAll && queue.next >= queue.fed));
    };
    // Runs the next item; returns with the lock held again.
    const auto runNext = [&](std::unique_lock<std::mutex>& lock) {
        const int item = queue.next++;
        ++queue.running;
        lock.unlock();
        work(item);
        lock.lock();
        finished(item) = true;
        --queue.running;
    };
    // The threads wake each other only when one of them waits: a run of
    // short items passes without a single wake-up.
    const auto workerLoop = [&] {
        std::unique_lock lock(queue.mutex);
        for (;;) {
            ++queue.idleWorkers;
            queue.changed.wait(
                lock, [&] { return startable() || queue.fedAll || stop.stop_requested(); });
            --queue.idleWorkers;
            if (!startable())
                return;
            runNext(lock);
            if (queue.callerWaits)
                queue.changed.notify_all();
        }
    };

    // The calling thread is one of the jobs: between hand-overs it feeds and
    // takes items itself.
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 1; i < jobs_; ++i) {
        workers.emplace_back(QThread::create(workerLoop));
        workers.back()->start();
    }
    std::stop_callback wake(stop, [&] {
        std::lock_guard lock(queue.mutex);
        queue.changed.notify_all();
    });
    std::unique_lock lock(queue.mutex);
    for (;;) {
        while (room()) {
            const int item = queue.fed;
            lock.unlock();
            const bool more = feed(item);
            lock.lock();
            if (more)
                ++queue.fed;
            else
                queue.fedAll = true;
            if (queue.idleWorkers > 0)
                queue.changed.notify_all();
        }
        if (handable()) {
            const int item = queue.handed;
            finished(item) = false;
            lock.unlock();
            done(item);
            lock.lock();
            ++queue.handed;
        } else if (startable()) {
            runNext(lock);
        } else if (over()) {
            break;
        } else {
            queue.callerWaits = true;
            queue.changed.wait(lock, [&] { return handable() || room() || over(); });
            queue.callerWaits = false;
        }
    }
    queue.changed.notify_all(); // the workers waiting for an item end
    lock.unlock();
    for (auto& worker : workers)
        worker->wait();
}
