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
    const auto ended = [&] { return queue.fedAll || stop.stop_requested(); };

    const auto take = [&]() -> int {
        std::unique_lock lock(queue.mutex);
        queue.changed.wait(lock, [&] { return queue.next < queue.fed || ended(); });
        if (queue.next >= queue.fed || stop.stop_requested())
            return -1;
        ++queue.running;
        return queue.next++;
    };
    const auto workerLoop = [&] {
        for (int item = take(); item >= 0; item = take()) {
            work(item);
            std::lock_guard lock(queue.mutex);
            finished(item) = true;
            --queue.running;
            queue.changed.notify_all();
        }
    };

    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < jobs_; ++i) {
        workers.emplace_back(QThread::create(workerLoop));
        workers.back()->start();
    }
    // Stopping wakes the workers waiting for an item, so that they can end.
    std::stop_callback wake(stop, [&] {
        std::lock_guard lock(queue.mutex);
        queue.changed.notify_all();
    });
    std::unique_lock lock(queue.mutex);
    const auto room = [&] { return !ended() && queue.fed < queue.handed + ahead; };
    const auto handable = [&] { return queue.handed < queue.next && finished(queue.handed); };
    // Every item that will start has started and ended.
    const auto over = [&] {
        return queue.running == 0 &&
               (stop.stop_requested() || (queue.fedAll && queue.next >= queue.fed));
    };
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
            queue.changed.notify_all();
        }
        queue.changed.wait(lock, [&] { return handable() || room() || over(); });
        if (handable()) {
            const int item = queue.handed;
            finished(item) = false;
            lock.unlock();
            done(item);
            lock.lock();
            ++queue.handed;
        } else if (over()) {
            break;
        }
    }
    lock.unlock();
    for (auto& worker : workers)
        worker->wait();
}
