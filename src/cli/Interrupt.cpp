#include "cli/Interrupt.h"

#include <QCoreApplication>
#include <csignal>
#include <ctime>
#include <thread>

namespace {

std::stop_source& source() {
    static std::stop_source instance;
    return instance;
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void waitForSignal(std::stop_token ownStop) {
    const sigset_t set = stopSignals();
    const timespec tick{0, 200'000'000};
    while (!ownStop.stop_requested()) {
        if (sigtimedwait(&set, nullptr, &tick) > 0) {
            source().request_stop();
            return;
        }
    }
}

} // namespace

namespace Interrupt {

void install() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    static std::jthread watcher(waitForSignal);
}

std::stop_token token() {
    return source().get_token();
}

bool requested() {
    return source().stop_requested();
}

} // namespace Interrupt
