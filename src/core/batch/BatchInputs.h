#pragma once

#include "core/ComponentError.h"
#include "core/RegularFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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
// that folder, the same on every machine that sees the same tree. `status`
// is what the look that found it saw, handed on so that no one looks again.
struct BatchInput {
    QString path;
    QString relativeDir;
    QString key;
    FileStatus status = {};
};

class Shard;

// The inputs of a selection one at a time, in the order named (a folder's
// files in name order, its subfolders' after them), each file once, however
// often it was reached, and only those `shard` takes (each file counted before
// the shard is cut, so that every shard sees the same files). Symbolic links
// to folders are not followed, and a link to a file that the walk of a folder
// named takes is passed over: the file is taken where it lies. A named path
// that does not exist is kept, so that the command reports it. Memory holds
// the paths named, the folders being walked and a digest per link to a file
// (per file when several paths are named), never the inputs handed out.
class BatchInputs {
  public:
    // Reads the list and looks at every path named before handing anything
    // out: throws BatchUsageError for a folder without `recursive` and
    // ComponentError when the list cannot be read.
    BatchInputs(const InputSelection& selection, const Shard& shard);
    ~BatchInputs();

    // The next input, or nothing after the last.
    std::optional<BatchInput> next();

  private:
    class Collector;
    std::unique_ptr<Collector> collector_;
};

// All the inputs of a selection at once, as BatchInputs hands them out.
QList<BatchInput> collectInputs(const InputSelection& selection);
QList<BatchInput> collectInputs(const InputSelection& selection, const Shard& shard);
