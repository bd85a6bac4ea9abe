#pragma once

#include <functional>
#include <stop_token>

// Runs numbered items on up to `jobs` threads of its own and hands each
// item's end to the calling thread in item order, as soon as it and every
// item before it are done. Each worker is a QThread, so an item may drive
// QObjects through a local QEventLoop. At most a bounded number of items run
// ahead of the first unfinished one, so memory stays flat however many items
// there are and however long one of them takes.
class JobPool {
  public:
    using Work = std::function<void(int item)>; // on a worker thread
    using Done = std::function<void(int item)>; // on the calling thread, in order

    explicit JobPool(int jobs);

    // Returns once every item started has been handed over; after `stop` no
    // further item starts.
    void run(int count, const Work& work, const Done& done, std::stop_token stop = {});

    int jobs() const { return jobs_; }
    // The jobs a run uses when none are asked for: one per core.
    static int defaultJobs();

  private:
    int jobs_;
};
