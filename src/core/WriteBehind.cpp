/*
 * Buffers cycle between free_ and queued_ under one mutex and one condition variable. add takes a
 * free buffer, fills it outside the lock and queues it. The writer thread writes the oldest queued
 * buffer outside the lock, then returns it to free_.
 */
#include "core/WriteBehind.h"

#include <algorithm>

WriteBehind::WriteBehind(Write write, int buffers)
    : write_(std::move(write)), free_(std::size_t(std::max(buffers, 1))),
      writer_([this] { writeQueued(); }) {}

WriteBehind::~WriteBehind() {
    {
        const std::lock_guard lock(mutex_);
        dropping_ = true;
    }
    changed_.notify_all();
}

bool WriteBehind::add(const char* data, qint64 bytes) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty() || failed_; });
    if (failed_)
        return false;
    std::vector<char> buffer = std::move(free_.back());
    free_.pop_back();
    lock.unlock();
    buffer.assign(data, data + bytes);
    lock.lock();
    queued_.push_back(std::move(buffer));
    changed_.notify_all();
    return true;
}

bool WriteBehind::finish() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    writer_.join();
    return !failed_;
}

void WriteBehind::writeQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queued_.empty() || finishing_ || dropping_; });
        // Once finishing, the writer still drains the queue and only ends when it is empty;
        // dropping ends it at once.
        if (dropping_ || queued_.empty())
            return;
        std::vector<char> buffer = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        const bool written = write_(buffer.data(), qint64(buffer.size()));
        lock.lock();
        free_.push_back(std::move(buffer));
        // After a failed write the writer ends, and add returns false instead of waiting for a
        // free buffer.
        failed_ = !written;
        changed_.notify_all();
        if (failed_)
            return;
    }
}
