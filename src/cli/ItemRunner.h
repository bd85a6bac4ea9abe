#pragma once

#include "cli/Console.h"
#include "cli/ExitCode.h"

#include <CLI/CLI.hpp>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

// The inputs of a command that takes files, as its command line gives them.
struct InputOptions {
    std::vector<std::string> files;
};

// Where a command that turns each input into a file of its own writes it.
struct OutputOptions {
    enum class OnExist { Fail, Skip, Overwrite };
    std::string output; // -o: the one output of a single input
    std::string outDir; // --out-dir: instead of beside the input
    OnExist onExist = OnExist::Fail;
};

// Adds the options that fill `inputs` (the files, as positional arguments).
void addInputOptions(CLI::App* command, InputOptions& inputs, const std::string& description);
// Adds -o, --out-dir and --on-exist.
void addOutputOptions(CLI::App* command, OutputOptions& outputs);

// One input as the work sees it.
struct Item {
    QString path;
    QString output; // the file to write, when the command writes one per input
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
};

// Runs one command's work over its inputs and turns the outcomes into output
// and an exit code: 0 when all were done, the failure's own code when every
// input failed the same way, 1 when some failed and the rest were done, 130
// when interrupted. A summary ends every run of more than one input.
class ItemRunner {
  public:
    // How far the work on the current input is, from 0 to 1.
    using Progress = std::function<void(double fraction)>;
    using Work = std::function<ItemOutcome(const Item& item, const Progress& progress)>;

    // Sees every input that was done, on the calling thread and in input
    // order: for a command that gathers what all inputs gave into one output.
    using Gather = std::function<void(const Item& item, const ItemOutcome& outcome)>;

    explicit ItemRunner(Console& console) : console_(console) {}
    void setGather(Gather gather) { gather_ = std::move(gather); }

    // Inputs that are not regular files fail with exit code 3 before `work` sees them.
    ExitCode run(const InputOptions& inputs, const Work& work);
    // The same for a command that writes one file per input: each item's
    // output is beside its input (or in --out-dir) with `suffix` for its own,
    // or -o for a single input; an existing output fails, is skipped or is
    // replaced as --on-exist says.
    ExitCode run(const InputOptions& inputs, const OutputOptions& outputs, const QString& suffix,
                 const Work& work);

  private:
    ExitCode runItems(const QList<Item>& items, const OutputOptions::OnExist onExist,
                      const Work& work);
    void report(const QString& path, const ItemOutcome& outcome);

    Console& console_;
    Gather gather_;
    int done_ = 0, skipped_ = 0, failed_ = 0;
};
