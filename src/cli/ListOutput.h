#pragma once

#include "cli/ItemRunner.h"

#include <QString>

// A command that gathers what every input gives into one list file (a
// playlist, a tag export), written through the window's list-file writer
// once all inputs are read: replaced whole, or left as it was when nothing
// could be read or the run was interrupted.
struct ListOutput {
    QString path;
    bool dryRun = false; // print what would be written instead
};

// Runs `work` over `inputs`; the first record of each input that was done
// carries its lines under `key`, as an array of texts or as one text.
ExitCode runIntoListFile(Console& console, const InputOptions& inputs, const ItemRunner::Work& work,
                         const char* key, const ListOutput& output);
