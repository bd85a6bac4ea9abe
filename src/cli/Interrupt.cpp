#include "cli/Interrupt.h"

#include <QCoreApplication>
#include <csignal>
#include <thread>

namespace {

// Never destroyed: the thread that waits for the signals outlives main().
std::stop_source& source() {
    static auto* instance = new std::stop_source;
    return *instance;
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Waits for as long as the program runs: a thread that polled in order to be
// joined at exit would hold every command's exit back by up to its tick.
void waitForSignal() {
    const sigset_t set = stopSignals();
    int signal = 0;
    if (sigwait(&set, &signal) == 0)
        source().request_stop();
}

} // namespace

namespace Interrupt {

void install() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(waitForSignal).detach();
}

std::stop_token token() {
    return source().get_token();
}

bool requested() {
    return source().stop_requested();
}

} // namespace Interrupt
