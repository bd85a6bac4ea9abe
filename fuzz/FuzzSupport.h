#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

// What every fuzz target shares: the Qt application its components need, and
// the input handed over as a file, since the program reads outside input from
// files.

// Starts the Qt application once per process (events, threads, settings in a
// temporary home).
void startFuzzApplication();

// Writes the input to a file named `name` in this process's temporary folder
// and returns its path.
QString inputFile(const uint8_t* data, size_t size, const QString& name);

// A path in this process's temporary folder.
QString scratchPath(const QString& name);

// Runs the event loop until `done` returns true (checked after every event).
void runUntil(const std::function<bool()>& done);
