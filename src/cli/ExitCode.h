#pragma once

// What `quelta` tells its caller; every failure has a code of its own, so that a
// script can tell a missing file from a dead network without reading the text.
enum class ExitCode : int {
    Done = 0,         // everything done
    SomeFailed = 1,   // some items failed, the rest were done
    Usage = 2,        // the command line is wrong
    BadInput = 3,     // an input is missing, unreadable or not what the command needs
    Device = 4,       // drive or disc
    Network = 5,      // the network or the server
    Mismatch = 6,     // a check found a difference (verification)
    Refused = 7,      // an address refused: not http or https, or sent from https to http
    Interrupted = 130 // stopped by SIGINT or SIGTERM
};

inline int toInt(ExitCode code) {
    return static_cast<int>(code);
}
