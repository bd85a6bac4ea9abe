#pragma once

#include "core/ComponentError.h"

#include <QList>
#include <QString>
#include <QStringList>

// A command line the batch layer cannot run as given (a folder without -r, a
// template that names no known field, an output claimed by two inputs): the
// caller's mistake, not the inputs'.
class BatchUsageError : public ComponentError {
  public:
    using ComponentError::ComponentError;
};

// Where a command's inputs come from.
struct InputSelection {
    QStringList paths;          // files and folders as named on the command line
    bool recursive = false;     // walk the folders named
    QString filesFrom;          // a list of paths, one a line; "-" for standard input
    bool nullSeparated = false; // the list is NUL-separated (find -print0)
    QStringList includes;       // globs; a file must match one when any is given
    QStringList excludes;       // globs; a file that matches one is left out
};

// One input found. `relativeDir` is its folder relative to the folder it was
// found under ("" for a file named directly); `key` is its path relative to
// that folder, the same on every machine that sees the same tree.
struct BatchInput {
    QString path;
    QString relativeDir;
    QString key;
};

// The inputs in the order named (a folder's files in name order, its
// subfolders' after them), each file once, however often it was reached.
// Symbolic links to folders are not followed. A named path that does not exist
// is kept, so that the command reports it. Throws BatchUsageError for a folder
// without `recursive` and ComponentError when the list cannot be read.
QList<BatchInput> collectInputs(const InputSelection& selection);
