#pragma once

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "core/RegularFile.h"

#include <CLI/CLI.hpp>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

struct BatchInput;

// The inputs of a command that takes files, and how the batch layer runs them.
struct InputOptions {
    std::vector<std::string> files; // files and folders
    bool recursive = false;
    std::string filesFrom;
    bool nullSeparated = false;
    std::vector<std::string> includes, excludes;
    int jobs = 0; // 0: one per core
    bool plan = false;
    std::string manifest;
    bool resume = false;
    std::string shard;
};

// Where a command that turns each input into a file of its own writes it.
struct OutputOptions {
    enum class OnExist { Fail, Skip, Overwrite };
    std::string output;       // -o: the one output of a single input
    std::string outDir;       // --out-dir: instead of beside the input
    std::string nameTemplate; // --template: names below --out-dir
    OnExist onExist = OnExist::Fail;
};

// Adds the options that fill `inputs`: the files (positional arguments),
// -r, --files-from, -0, --include, --exclude, --jobs, --plan, --manifest,
// --resume and --shard.
void addInputOptions(CLI::App* command, InputOptions& inputs, const std::string& description);
// Adds -o, --out-dir and --on-exist.
void addOutputOptions(CLI::App* command, OutputOptions& outputs);
// Adds --template (after addOutputOptions), for a command whose outputs the runner names.
void addTemplateOption(CLI::App* command, OutputOptions& outputs);

// One input as the work sees it.
struct Item {
    QString path;
    QString output;    // the file to write, when the command writes one per input
    int cores = 1;     // the cores this item may use: more when fewer items than jobs are left
    FileStatus status; // of the input, as it was found
};

// What the work on one input produced: the records to print (in input order,
// whatever order the work ran in), or the failure and its exit code.
struct ItemOutcome {
    struct Record {
        QJsonObject json; // with its "type"; the runner adds "path" when missing
        QString plain;
    };
    QList<Record> records;
    ExitCode failure = ExitCode::Done;
    QString error;
    bool skipped = false;

    static ItemOutcome done(const QJsonObject& json, const QString& plain) {
        return {{{json, plain}}, ExitCode::Done, {}, false};
    }
    static ItemOutcome failed(ExitCode code, const QString& reason) {
        return {{}, code, reason, false};
    }
    static ItemOutcome skip() { return {{}, ExitCode::Done, {}, true}; }
};

// Runs one command's work over its inputs and turns the outcomes into output
// and an exit code: 0 when all were done, the failure's own code when every
// input failed the same way, 1 when some failed and the rest were done, 130
// when interrupted. Inputs are collected, sharded and named through the batch
// layer, run on --jobs threads at once (so `work` must not share mutable
// state), and reported in input order. A summary ends every run of more than
// one input.
class ItemRunner {
  public:
    // How far the work on the current input is, from 0 to 1.
    using Progress = std::function<void(double fraction)>;
    using Work = std::function<ItemOutcome(const Item& item, const Progress& progress)>;

    // Sees every input that was done, on the calling thread and in input
    // order: for a command that gathers what all inputs gave into one output.
    using Gather = std::function<void(const Item& item, const ItemOutcome& outcome)>;
    // Sees all the items once they are collected and named, before any runs:
    // for a command whose work on one item depends on the others.
    using Prepare = std::function<void(const QList<Item>& items)>;

    explicit ItemRunner(Console& console) : console_(console) {}
    void setGather(Gather gather) { gather_ = std::move(gather); }
    void setPrepare(Prepare prepare) { prepare_ = std::move(prepare); }

    // Inputs that are not regular files fail with exit code 3 before `work` sees them.
    ExitCode run(const InputOptions& inputs, const Work& work);
    // The same for a command that writes one file per input: each item's
    // output is beside its input with `suffix` for its own, or in --out-dir
    // (below it, the input's folder relative to the folder named with -r; or
    // as --template names it), or -o for a single input; an existing output
    // fails, is skipped or is replaced as --on-exist says. Two inputs named
    // onto one output are refused before anything runs.
    ExitCode run(const InputOptions& inputs, const OutputOptions& outputs, const QString& suffix,
                 const Work& work);

  private:
    struct Batch;
    ExitCode runBatch(const InputOptions& inputs, const OutputOptions* outputs,
                      const QString& suffix, const Work& work);
    ExitCode printPlan(Batch& batch);
    ExitCode runItems(Batch& batch, const Work& work);
    void report(const Item& item, const ItemOutcome& outcome);
    ExitCode usage(const QString& message);

    Console& console_;
    Gather gather_;
    Prepare prepare_;
    int done_ = 0, skipped_ = 0, failed_ = 0;
    ExitCode common_ = ExitCode::Done;
};
