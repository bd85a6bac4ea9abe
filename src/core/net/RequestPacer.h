#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

// Spaces the requests to one service, whichever thread sends them: one at a
// time, each at least `interval` after the previous one was answered (so
// that the service sees them that far apart however long they travel).
class RequestPacer {
  public:
    explicit RequestPacer(std::chrono::milliseconds interval) : interval_(interval) {}

    // Runs `request` in its turn; false, without running it, when `stop`
    // came first.
    bool send(std::stop_token stop, const std::function<void()>& request);

  private:
    using Clock = std::chrono::steady_clock;

    const std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable_any stopped_; // only a stop wakes it
    Clock::time_point answered_{};
};
