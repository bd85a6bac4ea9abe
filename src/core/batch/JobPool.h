#pragma once

#include <functional>
#include <stop_token>

// Runs numbered items on up to `jobs` threads, the calling thread and
// `jobs` - 1 of its own, and hands each item's end to the calling thread in
// item order, as soon as it and every item before it are done and the calling
// thread is not running an item itself. Each worker is a QThread, so an item
// may drive QObjects through a local QEventLoop wherever it runs. At most capacity() items are
// between the first one not handed over and the last one fed, so memory stays flat however many
// items there are and however long one of them takes.
class JobPool {
  public:
    using Work = std::function<void(int item)>; // on a worker thread
    using Done = std::function<void(int item)>; // on the calling thread, in order
    // On the calling thread, once for each item in turn, when there is room
    // for it: prepares item `item` and returns true, or returns false when
    // there are no more items. Item n may be kept in slot n % capacity().
    using Feed = std::function<bool(int item)>;

    explicit JobPool(int jobs);

    // Returns once every item started has been handed over; after `stop` no
    // further item starts.
    void run(const Feed& feed, const Work& work, const Done& done, std::stop_token stop = {});
    // The same for items 0 to count - 1.
    void run(int count, const Work& work, const Done& done, std::stop_token stop = {});

    int jobs() const { return jobs_; }
    int capacity() const;
    // The jobs a run uses when none are asked for: one per core.
    static int defaultJobs();

  private:
    int jobs_;
};
