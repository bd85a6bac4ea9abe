#pragma once

#include <QString>
#include <QStringList>

// Timing whole processes, as the benchmarks compare ours with reference tools.
struct Usage {
    double wall = 0; // seconds
    double cpu = 0;  // seconds, user and system
    long peakKb = 0; // the largest resident size of the process or any it waited for
};

// Runs a program to its end, its standard output to /dev/null, and times it.
// Throws std::runtime_error when it cannot run or fails.
Usage measure(const QStringList& command);

// How long writing `path` out to disk takes (what a program that syncs its
// output before renaming it pays on top).
double flushSeconds(const QString& path);
