#include "cli/ItemRunner.h"

#include "cli/Interrupt.h"
#include "core/ComponentError.h"
#include "core/RegularFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

ItemOutcome runOne(const Item& item, const ItemRunner::Work& work, Console& console) {
    try {
        requireRegularFile(item.path);
        QElapsedTimer clock;
        clock.start();
        const auto progress = [&](double fraction) {
            const double elapsed = clock.elapsed() / 1000.0;
            const double left = fraction > 0.01 ? elapsed * (1 - fraction) / fraction : -1;
            console.progress(item.path, fraction, left);
        };
        ItemOutcome outcome = work(item, progress);
        console.endProgress();
        return outcome;
    } catch (const ComponentError& e) {
        console.endProgress();
        return ItemOutcome::failed(ExitCode::BadInput, e.reason());
    }
}

QString outputFor(const QString& input, const OutputOptions& outputs, const QString& suffix) {
    const QFileInfo info(input);
    const QString name = info.completeBaseName() + suffix;
    const QString dir =
        outputs.outDir.empty() ? info.path() : QString::fromStdString(outputs.outDir);
    return QDir(dir).filePath(name);
}

} // namespace

void addInputOptions(CLI::App* command, InputOptions& inputs, const std::string& description) {
    command->add_option("FILE", inputs.files, description)->required();
}

void addOutputOptions(CLI::App* command, OutputOptions& outputs) {
    const std::map<std::string, OutputOptions::OnExist> policies{
        {"fail", OutputOptions::OnExist::Fail},
        {"skip", OutputOptions::OnExist::Skip},
        {"overwrite", OutputOptions::OnExist::Overwrite}};
    auto* single =
        command->add_option("-o,--output", outputs.output, "The output file (one input only)");
    command->add_option("--out-dir", outputs.outDir, "Write the outputs into this folder")
        ->check(CLI::ExistingDirectory)
        ->excludes(single);
    command
        ->add_option("--on-exist", outputs.onExist,
                     "When an output exists: fail (default), skip or overwrite")
        ->transform(CLI::CheckedTransformer(policies, CLI::ignore_case));
}

ExitCode ItemRunner::run(const InputOptions& inputs, const Work& work) {
    QList<Item> items;
    for (const std::string& file : inputs.files)
        items.append({QString::fromStdString(file), {}});
    return runItems(items, OutputOptions::OnExist::Overwrite, work);
}

ExitCode ItemRunner::run(const InputOptions& inputs, const OutputOptions& outputs,
                         const QString& suffix, const Work& work) {
    if (!outputs.output.empty() && inputs.files.size() != 1) {
        console_.error(
            {},
            QStringLiteral("-o names the output of a single input; use --out-dir for several."));
        return ExitCode::Usage;
    }
    QList<Item> items;
    for (const std::string& file : inputs.files) {
        const QString path = QString::fromStdString(file);
        const QString output = outputs.output.empty() ? outputFor(path, outputs, suffix)
                                                      : QString::fromStdString(outputs.output);
        items.append({path, output});
    }
    return runItems(items, outputs.onExist, work);
}

ExitCode ItemRunner::runItems(const QList<Item>& items, const OutputOptions::OnExist onExist,
                              const Work& work) {
    QElapsedTimer clock;
    clock.start();
    ExitCode common = ExitCode::Done;
    for (const Item& item : items) {
        if (Interrupt::requested())
            break;
        ItemOutcome outcome;
        if (!item.output.isEmpty() && QFileInfo::exists(item.output) &&
            onExist != OutputOptions::OnExist::Overwrite)
            outcome = onExist == OutputOptions::OnExist::Skip
                          ? ItemOutcome{{}, ExitCode::Done, {}, true}
                          : ItemOutcome::failed(
                                ExitCode::SomeFailed,
                                QStringLiteral("%1 exists; --on-exist overwrite replaces it.")
                                    .arg(item.output));
        else
            outcome = runOne(item, work, console_);
        report(item.path, outcome);
        if (gather_ && outcome.failure == ExitCode::Done && !outcome.skipped)
            gather_(item, outcome);
        if (outcome.failure != ExitCode::Done)
            common = (failed_ == 1 || common == outcome.failure) ? outcome.failure
                                                                 : ExitCode::SomeFailed;
    }
    if (items.size() > 1) {
        const double seconds = clock.elapsed() / 1000.0;
        console_.record({{"type", "summary"},
                         {"done", done_},
                         {"skipped", skipped_},
                         {"failed", failed_},
                         {"seconds", seconds}},
                        {});
        console_.summary(QStringLiteral("%1 done, %2 skipped, %3 failed in %4 s")
                             .arg(done_)
                             .arg(skipped_)
                             .arg(failed_)
                             .arg(seconds, 0, 'f', 1));
    }
    if (Interrupt::requested())
        return ExitCode::Interrupted;
    if (failed_ == 0)
        return ExitCode::Done;
    return done_ + skipped_ > 0 ? ExitCode::SomeFailed : common;
}

void ItemRunner::report(const QString& path, const ItemOutcome& outcome) {
    if (outcome.failure != ExitCode::Done) {
        ++failed_;
        console_.error(path, outcome.error);
        return;
    }
    ++(outcome.skipped ? skipped_ : done_);
    for (ItemOutcome::Record record : outcome.records) {
        if (!record.json.contains("path"))
            record.json.insert("path", path);
        console_.record(record.json, record.plain);
    }
}
