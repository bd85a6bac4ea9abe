/*
 * Turns a command's input and output options into a batch of items and runs the command's work
 * function on each through a JobPool. runBatch either streams inputs one at a time, or collects
 * them first when outputs must be named or a prepare callback wants them all. When collecting, it
 * names every output, refuses collisions and gives each item a share of cores. Each item passes
 * through Batch::process, which applies --resume and --on-exist, writes manifest lines and calls
 * runOne. Outcomes are then reported and tallied into the exit code.
 */
#include "cli/ItemRunner.h"

#include "cli/Interrupt.h"
#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/batch/BatchInputs.h"
#include "core/batch/JobPool.h"
#include "core/batch/Manifest.h"
#include "core/batch/OutputTemplate.h"
#include "core/batch/Shard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <memory>
#include <optional>

namespace {

QStringList qStrings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts)
        list.append(QString::fromStdString(text));
    return list;
}

// The inputs named and this run's shard of them, found one at a time.
std::unique_ptr<BatchInputs> selectInputs(const InputOptions& options) {
    // Either source is enough. With neither, this is a usage error raised before any file is
    // touched.
    if (options.files.empty() && options.filesFrom.empty())
        throw BatchUsageError(
            QStringLiteral("No input given: name files, or list them with --files-from."));
    const InputSelection selection{qStrings(options.files),
                                   options.recursive,
                                   QString::fromStdString(options.filesFrom),
                                   options.nullSeparated,
                                   qStrings(options.includes),
                                   qStrings(options.excludes)};
    // With no --shard a default Shard is used; otherwise the I/N text is handed to Shard.
    const Shard shard =
        options.shard.empty() ? Shard() : Shard(QString::fromStdString(options.shard));
    return std::make_unique<BatchInputs>(selection, shard);
}

// The output keeps the input's complete base name, so a.live.mp3 with suffix .wav becomes
// a.live.wav. It goes beside the input, or under --out-dir joined with the input's relativeDir.
QString besideOrBelow(const BatchInput& input, const OutputOptions& outputs,
                      const QString& suffix) {
    const QFileInfo info(input.path);
    const QString name = info.completeBaseName() + suffix;
    if (outputs.outDir.empty())
        return QDir(info.path()).filePath(name);
    const QDir below(QDir(QString::fromStdString(outputs.outDir)).filePath(input.relativeDir));
    return QDir::cleanPath(below.filePath(name));
}

// Every input's output, named before anything runs; tags for a template are
// read on all jobs at once.
QStringList outputNames(const QList<BatchInput>& inputs, const OutputOptions& outputs,
                        const QString& suffix, JobPool& pool) {
    // Sized up front so that each pool worker fills only its own index.
    QStringList names(inputs.size());
    if (!outputs.output.empty()) {
        // -o with several inputs is refused rather than letting them all write one file.
        if (inputs.size() != 1)
            throw BatchUsageError(QStringLiteral(
                "-o names the output of a single input; use --out-dir for several."));
        names[0] = QString::fromStdString(outputs.output);
        return names;
    }
    if (outputs.nameTemplate.empty()) {
        for (qsizetype i = 0; i < inputs.size(); ++i)
            names[i] = besideOrBelow(inputs[i], outputs, suffix);
        return names;
    }
    const OutputTemplate nameTemplate(QString::fromStdString(outputs.nameTemplate));
    const QDir outDir(QString::fromStdString(outputs.outDir));
    // Each name is expanded on a worker, and tags are read only when the template uses them. An
    // interrupt stops the pool and may leave names empty; runBatch checks for that before using
    // them.
    pool.run(
        int(inputs.size()),
        [&](int i) {
            const BatchInput& input = inputs[i];
            const TagFields tags =
                nameTemplate.usesTags() ? readTagFields(input.path) : TagFields{};
            names[i] = QDir::cleanPath(outDir.filePath(nameTemplate.expand(input, tags)));
        },
        [](int) {}, Interrupt::token());
    return names;
}

void refuseCollisions(const QList<BatchInput>& inputs, const QStringList& outputs) {
    QHash<QString, qsizetype> claimed;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        // Paths are compared in absolute form, so out/x.wav and ./out/x.wav collide. The first
        // input to claim a name is kept for the message.
        const QString key = QFileInfo(outputs[i]).absoluteFilePath();
        const auto first = claimed.constFind(key);
        if (first != claimed.cend())
            throw BatchUsageError(
                QStringLiteral("\"%1\" and \"%2\" would both be written to \"%3\"; nothing was "
                               "done. Name the outputs apart (--template).")
                    .arg(inputs[*first].path, inputs[i].path, outputs[i]));
        claimed.insert(key, i);
    }
}

// Items without an output, as for info, are never blocked, and overwrite never blocks.
bool blockedByExisting(const Item& item, OutputOptions::OnExist onExist) {
    return !item.output.isEmpty() && onExist != OutputOptions::OnExist::Overwrite &&
           QFileInfo::exists(item.output);
}

ItemOutcome runOne(const Item& item, const ItemRunner::Work& work, Console& console) {
    try {
        // A path that is not a regular file fails here as BadInput, before the work starts.
        requireRegularFile(item.path, item.status);
        QElapsedTimer clock;
        clock.start();
        const auto progress = [&](double fraction) {
            const double elapsed = clock.elapsed() / 1000.0;
            // Remaining time is extrapolated from elapsed time: after 20 s at 0.25, 20 * 0.75 /
            // 0.25 = 60 s are left. Up to 1 %, -1 is passed, meaning unknown.
            const double left = fraction > 0.01 ? elapsed * (1 - fraction) / fraction : -1;
            console.progress(item.path, fraction, left);
        };
        ItemOutcome outcome = work(item, progress);
        // The bar is cleared on both the normal and the failing path before the outcome is
        // reported.
        console.endProgress();
        return outcome;
    } catch (const ComponentError& e) {
        console.endProgress();
        return ItemOutcome::failed(ExitCode::BadInput, e.reason());
    }
}

} // namespace

// Holds one run's items, settings and manifest state. next() hands out items in order, and
// process() runs one; process() is const and only reads the batch apart from writing the manifest.
struct ItemRunner::Batch {
    // The items named before any runs (when outputs are named, or a command
    // sees them all); otherwise `stream` finds them as they are run.
    QList<Item> items;
    std::unique_ptr<BatchInputs> stream;
    // Index of the next prepared item, used only when there is no stream.
    qsizetype nextItem = 0;
    OutputOptions::OnExist onExist = OutputOptions::OnExist::Overwrite;
    bool makeFolders =
        false; // the folders below --out-dir that the inputs' tree or a template names
    std::unique_ptr<JobPool> pool;
    std::optional<ManifestIndex> finished;    // --resume
    std::unique_ptr<ManifestWriter> manifest; // --manifest

    // Nothing is recorded without --manifest. A "done" line carries the output's SHA-256 and a
    // "started" line the output's file stamp; other statuses carry neither.
    void record(const Item& item, const QString& status, const QString& error = {}) const {
        if (!manifest)
            return;
        const bool done = status == QLatin1String("done");
        const bool started = status == QLatin1String("started");
        manifest->append({item.path, FileStamp::of(item.path), item.output, status,
                          done && !item.output.isEmpty() ? sha256Of(item.output) : QString(), error,
                          started ? FileStamp::of(item.output) : FileStamp{}});
    }

    std::optional<Item> next() {
        if (!stream)
            return nextItem < items.size() ? std::optional(items[nextItem++]) : std::nullopt;
        std::optional<BatchInput> input = stream->next();
        if (!input)
            return std::nullopt;
        return Item{input->path, {}, 1, input->status};
    }

    // What --resume and --on-exist make of an item before it runs: nothing
    // when it is to run.
    std::optional<ItemOutcome> settledBeforehand(const Item& item) const {
        // Without --resume every item is to run.
        const auto verdict =
            finished ? finished->verdict(item.path, item.output) : ManifestIndex::Verdict::Run;
        // An adopted item is written down as done again, so this run's manifest lists it as well.
        if (verdict == ManifestIndex::Verdict::Adopted)
            record(item, QStringLiteral("done"));
        if (verdict != ManifestIndex::Verdict::Run)
            return ItemOutcome::skip();
        // If no existing output is in the way, or overwrite is allowed, the item runs.
        if (!blockedByExisting(item, onExist))
            return std::nullopt;
        if (onExist == OutputOptions::OnExist::Skip) {
            record(item, QStringLiteral("skipped"));
            return ItemOutcome::skip();
        }
        // With --on-exist fail, an existing output fails the item with SomeFailed, and no manifest
        // line is written for it.
        return ItemOutcome::failed(
            ExitCode::SomeFailed,
            QStringLiteral("%1 exists; --on-exist overwrite replaces it.").arg(item.output));
    }

    ItemOutcome process(const Item& item, const Work& work, Console& console) const {
        try {
            if (auto settled = settledBeforehand(item))
                return *settled;
            if (!item.output.isEmpty()) {
                // Folders are made only when --out-dir is set.
                if (makeFolders)
                    QDir().mkpath(QFileInfo(item.output).path());
                // "started" is written before the work, so a run cut short leaves a started line
                // with no done or failed line after it.
                record(item, QStringLiteral("started"));
            }
            const ItemOutcome outcome = runOne(item, work, console);
            // A stopped item is neither done nor failed: a resumed run looks again.
            if (!Interrupt::requested())
                record(item,
                       outcome.failure == ExitCode::Done ? QStringLiteral("done")
                                                         : QStringLiteral("failed"),
                       outcome.error);
            return outcome;
        } catch (const ComponentError& e) { // the manifest could not be written
            return ItemOutcome::failed(ExitCode::BadInput, e.reason());
        }
    }
};

// Registers the input options shared by batch commands. -0 is accepted only together with
// --files-from, and --resume only together with --manifest.
void addInputOptions(CLI::App* command, InputOptions& inputs, const std::string& description) {
    command->add_option("FILE", inputs.files, description + " (and folders, with -r)");
    command->add_flag("-r,--recursive", inputs.recursive,
                      "Take the files in the folders named and in their subfolders (links to "
                      "folders are not followed)");
    auto* list = command->add_option("--files-from", inputs.filesFrom,
                                     "Take the paths listed in this file, one a line; - reads "
                                     "standard input");
    command
        ->add_flag("-0,--null", inputs.nullSeparated,
                   "The list is NUL-separated, as find -print0 writes it")
        ->needs(list);
    // allow_extra_args(false) makes each --include take a single glob, so a following FILE is not
    // taken as a glob. The option is repeated for more.
    command
        ->add_option("--include", inputs.includes,
                     "Take only files that match this glob (the file name; the path below the "
                     "folder when the glob has a /); repeatable")
        ->allow_extra_args(false);
    command
        ->add_option("--exclude", inputs.excludes,
                     "Leave out files that match this glob; repeatable")
        ->allow_extra_args(false);
    // CLI11 rejects job counts outside 1 to 1024.
    command->add_option("-j,--jobs", inputs.jobs, "Items worked on at once (default: one per core)")
        ->check(CLI::Range(1, 1024));
    command->add_flag("--plan", inputs.plan,
                      "Print what would be done (input -> output) and do nothing");
    auto* manifest = command->add_option(
        "--manifest", inputs.manifest,
        "Append a JSON line for every finished item to this file (input, size, time, output, "
        "its SHA-256, status, error)");
    command
        ->add_flag("--resume", inputs.resume,
                   "Skip the items the manifest records as done whose input is unchanged and "
                   "whose output still holds what was written")
        ->needs(manifest);
    command->add_option("--shard", inputs.shard,
                        "Take only shard I of N (I/N), by a stable hash of each input's path "
                        "relative to the folder it was found under");
}

void addOutputOptions(CLI::App* command, OutputOptions& outputs) {
    // Policy names are matched ignoring case, so SKIP and Skip both mean skip.
    const std::map<std::string, OutputOptions::OnExist> policies{
        {"fail", OutputOptions::OnExist::Fail},
        {"skip", OutputOptions::OnExist::Skip},
        {"overwrite", OutputOptions::OnExist::Overwrite}};
    auto* single =
        command->add_option("-o,--output", outputs.output, "The output file (one input only)");
    // --out-dir must already exist and cannot be combined with -o.
    command->add_option("--out-dir", outputs.outDir, "Write the outputs into this folder")
        ->check(CLI::ExistingDirectory)
        ->excludes(single);
    command
        ->add_option("--on-exist", outputs.onExist,
                     "When an output exists: fail (default), skip or overwrite")
        ->transform(CLI::CheckedTransformer(policies, CLI::ignore_case));
}

void addTemplateOption(CLI::App* command, OutputOptions& outputs) {
    // Needs --out-dir to be registered first, so addOutputOptions must be called before this;
    // CLI11's get_option throws when the option is absent.
    command
        ->add_option("--template", outputs.nameTemplate,
                     "Output names below --out-dir from {relpath} {stem} {ext} {artist} {album} "
                     "{title} {year} {genre} {track:02}")
        ->needs(command->get_option("--out-dir"));
}

// Commands without outputs pass no OutputOptions, so their items stream unless prepare_ is set.
ExitCode ItemRunner::run(const InputOptions& inputs, const Work& work) {
    return runBatch(inputs, nullptr, {}, work);
}

ExitCode ItemRunner::run(const InputOptions& inputs, const OutputOptions& outputs,
                         const QString& suffix, const Work& work) {
    return runBatch(inputs, &outputs, suffix, work);
}

ExitCode ItemRunner::runBatch(const InputOptions& inputs, const OutputOptions* outputs,
                              const QString& suffix, const Work& work) {
    // The pool is made first because naming outputs from a template already runs on it.
    Batch batch;
    batch.pool = std::make_unique<JobPool>(inputs.jobs);
    try {
        batch.stream = selectInputs(inputs);
        // Without outputs to check against each other, the inputs stream
        // through the pool and memory does not grow with their number.
        if (outputs || prepare_) {
            // Collecting drains the stream. It is then dropped, so next() walks `items` instead.
            QList<BatchInput> found;
            while (std::optional<BatchInput> input = batch.stream->next())
                found.append(std::move(*input));
            batch.stream.reset();
            QStringList names(found.size());
            if (outputs) {
                names = outputNames(found, *outputs, suffix, *batch.pool);
                // An interrupt while naming can leave names empty, so nothing further is done.
                if (Interrupt::requested())
                    return ExitCode::Interrupted;
                refuseCollisions(found, names);
                batch.onExist = outputs->onExist;
                batch.makeFolders = !outputs->outDir.empty();
            }
            const int jobs = batch.pool->jobs();
            for (qsizetype i = 0; i < found.size(); ++i) {
                // Cores are shared among the items left at the end. With 4 jobs and 10 inputs,
                // each item gets 4 / 4 = 1 core until the last three, which get 4 / 3 = 1, 4 / 2 =
                // 2 and 4 / 1 = 4.
                const int left = int(std::min<qsizetype>(jobs, found.size() - i));
                batch.items.append(
                    {found[i].path, names[i], std::max(1, jobs / left), found[i].status});
            }
        }
        const QString manifest = QString::fromStdString(inputs.manifest);
        // --resume reads the manifest before the writer opens it. A plan opens no writer, so it
        // appends nothing.
        if (inputs.resume)
            batch.finished.emplace(manifest);
        if (!inputs.plan && !manifest.isEmpty())
            batch.manifest = std::make_unique<ManifestWriter>(manifest);
    } catch (const BatchUsageError& e) {
        // Option combinations refused while selecting or naming end the run with Usage before any
        // item runs. Other component failures give BadInput.
        return usage(e.reason());
    } catch (const ComponentError& e) {
        console_.error({}, e.reason());
        return ExitCode::BadInput;
    }
    if (Interrupt::requested())
        return ExitCode::Interrupted;
    // prepare_ is handed the full item list before it is planned or run.
    if (prepare_)
        prepare_(batch.items);
    return inputs.plan ? printPlan(batch) : runItems(batch, work);
}

ExitCode ItemRunner::printPlan(Batch& batch) {
    while (const std::optional<Item> item = batch.next()) {
        // Mirrors settledBeforehand without writing the manifest. Resumed items and items skipped
        // by --on-exist show skip, items blocked by fail show fail, and the rest show run.
        const bool finished = batch.finished && batch.finished->verdict(item->path, item->output) !=
                                                    ManifestIndex::Verdict::Run;
        const bool blocked = blockedByExisting(*item, batch.onExist);
        const QString action =
            finished || (blocked && batch.onExist == OutputOptions::OnExist::Skip)
                ? QStringLiteral("skip")
                : (blocked ? QStringLiteral("fail") : QStringLiteral("run"));
        QJsonObject json{{"type", "plan"}, {"path", item->path}, {"action", action}};
        // An item without an output gets an explicit JSON null.
        json.insert("output", item->output.isEmpty() ? QJsonValue() : QJsonValue(item->output));
        QString plain = item->output.isEmpty() ? item->path : item->path + " -> " + item->output;
        if (action != QLatin1String("run"))
            plain += QStringLiteral(" (%1)").arg(action);
        console_.record(json, plain);
    }
    // A plan returns Done whatever it shows.
    return ExitCode::Done;
}

ExitCode ItemRunner::runItems(Batch& batch, const Work& work) {
    QElapsedTimer clock;
    clock.start();
    // A ring of the items between the first not yet reported and the last found.
    const std::size_t ringSize = std::size_t(batch.pool->capacity());
    std::vector<Item> items(ringSize);
    std::vector<std::unique_ptr<ItemOutcome>> outcomes(ringSize);
    int count = 0;
    batch.pool->run(
        [&](int i) {
            // Finds item i, and returns false once the inputs run out.
            std::optional<Item> item = batch.next();
            if (item)
                items[std::size_t(i) % ringSize] = std::move(*item);
            // Counts the items found; a run of a single item prints no summary.
            count += item ? 1 : 0;
            return item.has_value();
        },
        [&](int i) {
            const std::size_t slot = std::size_t(i) % ringSize;
            // Outcomes are kept on the heap, so a slot can be emptied once it has been reported.
            outcomes[slot] =
                std::make_unique<ItemOutcome>(batch.process(items[slot], work, console_));
        },
        [&](int i) {
            const std::size_t slot = std::size_t(i) % ringSize;
            // Reports the item and frees its slot for a later one.
            report(items[slot], *outcomes[slot]);
            outcomes[slot].reset();
        },
        Interrupt::token());
    // The summary goes out both as a JSON record and as a plain line on stderr.
    if (count > 1) {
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
    // When every item failed, the code is their common one. All BadInput gives 3; BadInput mixed
    // with Network gives SomeFailed (1).
    return done_ + skipped_ > 0 ? ExitCode::SomeFailed : common_;
}

void ItemRunner::report(const Item& item, const ItemOutcome& outcome) {
    if (outcome.failure != ExitCode::Done) {
        ++failed_;
        // common_ keeps the first failure's code while later failures match it, and becomes
        // SomeFailed at the first difference.
        common_ =
            (failed_ == 1 || common_ == outcome.failure) ? outcome.failure : ExitCode::SomeFailed;
        console_.error(item.path, outcome.error);
        return;
    }
    ++(outcome.skipped ? skipped_ : done_);
    // Each record is copied so that the input's path can be added to records that lack one.
    for (ItemOutcome::Record record : outcome.records) {
        if (!record.json.contains("path"))
            record.json.insert("path", item.path);
        console_.record(record.json, record.plain);
    }
    // gather_ receives only done items, not skipped or failed ones.
    if (gather_ && !outcome.skipped)
        gather_(item, outcome);
}

ExitCode ItemRunner::usage(const QString& message) {
    console_.error({}, message);
    return ExitCode::Usage;
}
