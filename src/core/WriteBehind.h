#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Writes what a reading loop hands over on a thread of its own, so that the
// next read, and whatever the reader does with the data, overlaps the write.
// `add` copies the data into one of a few buffers and waits only while every
// buffer is queued.
class WriteBehind {
  public:
    // Returns false when it failed; nothing is written after that. It must not
    // throw.
    using Write = std::function<bool(const char* data, qint64 bytes)>;

    explicit WriteBehind(Write write, int buffers = 4);
    // Drops what is still queued.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Queues a copy of `data`; false once a write has failed.
    bool add(const char* data, qint64 bytes);
    // Waits until everything added is written; false when a write failed.
    bool finish();

  private:
    void writeQueued();

    Write write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> queued_;
    std::vector<std::vector<char>> free_;
    bool finishing_ = false; // write what is queued, then end
    bool dropping_ = false;  // end after the write under way
    bool failed_ = false;
    std::jthread writer_; // last: it starts once the rest is ready
};
