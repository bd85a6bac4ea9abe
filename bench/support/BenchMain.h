#pragma once

#include <cstdio>
#include <exception>
#include <functional>

// Runs a benchmark's work and returns its exit status; a failure (a tool that
// would not run, a result that differs) is printed with the benchmark's name
// and ends it with status 1.
inline int runBenchmark(const char* name, const std::function<int()>& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
}
