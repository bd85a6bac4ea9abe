/*
 * Holds one mutex across the wait and the request, so senders run one at a time, each after the
 * interval or a stop.
 */
#include "core/net/RequestPacer.h"

bool RequestPacer::send(std::stop_token stop, const std::function<void()>& request) {
    std::unique_lock lock(mutex_);
    stopped_.wait_until(lock, stop, answered_ + interval_, [] { return false; });
    if (stop.stop_requested())
        return false;
    request();
    answered_ = Clock::now();
    return true;
}
