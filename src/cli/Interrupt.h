#pragma once

#include <stop_token>

// SIGINT and SIGTERM stop the running work the way closing the window does:
// every component sees the stop on the token, discards its temporary output and
// returns; `quelta` then exits with 130. The signals are taken by a thread of
// their own (sigwait), so nothing runs inside a signal handler.
namespace Interrupt {

// Call first in main(), before any thread starts, so that every thread
// inherits the blocked signals; then starts the thread that waits for them.
void install();
// Requested once a signal arrived.
std::stop_token token();
bool requested();

} // namespace Interrupt
