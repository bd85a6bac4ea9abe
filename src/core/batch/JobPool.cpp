#include "core/batch/JobPool.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// What the workers and the calling thread share: the next item to take, which
// items are finished, and how far the hand-over has come.
struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int handed = 0;
    int running = 0;
    std::vector<bool> finished;
};

} // namespace

JobPool::JobPool(int jobs) : jobs_(jobs > 0 ? jobs : defaultJobs()) {}

int JobPool::defaultJobs() {
    return std::max(1, QThread::idealThreadCount());
}

void JobPool::run(int count, const Work& work, const Done& done, std::stop_token stop) {
    Queue queue;
    queue.finished.assign(std::size_t(count), false);
    const int ahead = std::max(4 * jobs_, 64);

    const auto take = [&]() -> int {
        std::unique_lock lock(queue.mutex);
        queue.changed.wait(lock, [&] {
            return queue.next >= count || stop.stop_requested() ||
                   queue.next < queue.handed + ahead;
        });
        if (queue.next >= count || stop.stop_requested())
            return -1;
        ++queue.running;
        return queue.next++;
    };
    const auto workerLoop = [&] {
        for (int item = take(); item >= 0; item = take()) {
            work(item);
            std::lock_guard lock(queue.mutex);
            queue.finished[std::size_t(item)] = true;
            --queue.running;
            queue.changed.notify_all();
        }
    };

    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < std::min(jobs_, count); ++i) {
        workers.emplace_back(QThread::create(workerLoop));
        workers.back()->start();
    }
    // Stopping wakes the workers waiting for room, so that they can end.
    std::stop_callback wake(stop, [&] {
        std::lock_guard lock(queue.mutex);
        queue.changed.notify_all();
    });
    for (;;) {
        std::unique_lock lock(queue.mutex);
        queue.changed.wait(lock, [&] {
            const bool startedAll = queue.next >= count || stop.stop_requested();
            return (queue.handed < queue.next && queue.finished[std::size_t(queue.handed)]) ||
                   (startedAll && queue.running == 0 && queue.handed >= queue.next);
        });
        if (queue.handed >= queue.next)
            break;
        const int item = queue.handed;
        lock.unlock();
        done(item);
        lock.lock();
        ++queue.handed;
        queue.changed.notify_all();
    }
    for (auto& worker : workers)
        worker->wait();
}
