/*
 * Defines the catalogue commands (fetch, list, get) and a top-level get that downloads any http or
 * https address. Each command's options live in a shared_ptr captured by its action lambda, so
 * CLI11 can fill them during parsing before the action reads them. catalogue get resolves an entry
 * from the local copy written by fetch and then goes through the same download path as the
 * top-level get. Both transfers wait in a local event loop that quits on completion, failure or
 * SIGINT/SIGTERM.
 */
#include "cli/CommandSet.h"
#include "cli/ItemRunner.h"
#include "cli/LocalLoop.h"
#include "core/ComponentError.h"
#include "core/net/Catalogue.h"
#include "core/net/FSProgDL.h"
#include "core/net/Inet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QUrl>
#include <optional>

namespace {

// Of the output options, downloads read only -o, --out-dir and --on-exist; no --template is added
// for them.
struct DownloadOptions {
    OutputOptions outputs;
    bool dryRun = false;
};

void addDownloadOptions(CLI::App* command, DownloadOptions& options) {
    addOutputOptions(command, options.outputs);
    command->add_flag("-n,--dry-run", options.dryRun, "Print what would be written; write nothing");
}

// Refuses, with the reason, an address that is not http or https with a host.
bool refused(Console& console, const QString& address) {
    // webAddress serves only as a check here: its result is discarded, and a thrown ComponentError
    // carries the reason shown to the user.
    try {
        HttpGet::webAddress(address);
        return false;
    } catch (const ComponentError& e) {
        console.error(address, e.reason());
        return true;
    }
}

// Refused when the transfer component reports that it refused the address, Network for any other
// transfer failure.
ExitCode transferFailed(Console& console, const QString& address, const QString& reason,
                        bool refusedAddress) {
    console.error(address, reason);
    return refusedAddress ? ExitCode::Refused : ExitCode::Network;
}

// The file a download goes to: -o, else `name` in --out-dir or the current folder.
QString targetFor(const OutputOptions& outputs, const QString& name) {
    // -o wins over --out-dir; with neither, `name` is joined onto the current folder.
    if (!outputs.output.empty())
        return QString::fromStdString(outputs.output);
    return QDir(QString::fromStdString(outputs.outDir.empty() ? "." : outputs.outDir))
        .filePath(name);
}

// Waits for the running download of `dl`, showing its progress; nothing is
// left under the target's name unless it completes.
std::optional<QString> awaitDownload(Console& console, FSProgDL& dl, bool& interrupted) {
    QEventLoop loop;
    std::optional<QString> failure;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&dl, &FSProgDL::downloadProgress, &loop, [&] {
        // Without a known total size no fraction can be computed, so no progress is shown.
        if (dl.totalBytes() <= 0)
            return;
        const double fraction = double(dl.bytesReceived()) / double(dl.totalBytes());
        const double elapsed = clock.elapsed() / 1000.0;
        // Remaining time assumes a steady rate: 25% after 10 s gives 10 × 0.75 / 0.25 = 30 s. Up
        // to 1% it passes -1 instead, which also keeps a zero fraction out of the division.
        console.progress(dl.startedTarget(), fraction,
                         fraction > 0.01 ? elapsed * (1 - fraction) / fraction : -1);
    });
    QObject::connect(&dl, &FSProgDL::downloadComplete, &loop, &QEventLoop::quit);
    QObject::connect(&dl, &FSProgDL::downloadFailed, &loop, [&](const QString& reason) {
        // Set before quitting, so awaitDownload returns the reason once the loop ends.
        failure = reason;
        loop.quit();
    });
    // The connections use `loop` as their context, so they go when `loop` is destroyed on return
    // and no later signal reaches these lambdas' dead locals.
    interrupted = runUntilQuitOrInterrupted(loop);
    if (interrupted)
        dl.cancel();
    // Runs on every path, success, failure or interrupt, so the progress line is always closed.
    console.endProgress();
    return failure;
}

// Downloads `address` into the file the options name (`name` when they name
// none), as the window's downloader does.
ExitCode download(Console& console, const QString& address, const QString& name,
                  const DownloadOptions& options) {
    // Checks run in this order, so --dry-run still reports a refused address, a missing name and
    // an existing output before printing its record.
    if (refused(console, address))
        return ExitCode::Refused;
    // An empty name, as from an address whose path ends in a slash, only matters without -o.
    if (options.outputs.output.empty() && name.isEmpty()) {
        console.error(address, QStringLiteral("The address names no file; name one with -o."));
        return ExitCode::Usage;
    }
    const QString target = targetFor(options.outputs, name);
    const QJsonObject json{{"type", "file"}, {"path", target}, {"url", address}};
    // Skip returns Done without printing a record; Fail leaves the existing file and returns
    // SomeFailed.
    if (QFileInfo::exists(target) && options.outputs.onExist != OutputOptions::OnExist::Overwrite) {
        if (options.outputs.onExist == OutputOptions::OnExist::Skip)
            return ExitCode::Done;
        console.error(target,
                      QStringLiteral("%1 exists; --on-exist overwrite replaces it.").arg(target));
        return ExitCode::SomeFailed;
    }
    if (options.dryRun) {
        QJsonObject dry = json;
        dry.insert("dryRun", true);
        console.record(dry, QStringLiteral("would download %1 -> %2").arg(address, target));
        return ExitCode::Done;
    }
    FSProgDL dl;
    dl.setTargetFile(target);
    // startDownload may throw before any transfer starts; that error is reported against the
    // target.
    try {
        dl.startDownload(address);
    } catch (const ComponentError& e) {
        console.error(target, e.reason());
        return ExitCode::SomeFailed;
    }
    bool interrupted = false;
    // A reported failure is handled before an interrupt, so a download that failed and was then
    // stopped exits with the transfer's code.
    if (const auto failure = awaitDownload(console, dl, interrupted))
        return transferFailed(console, address, *failure, dl.refusedAddress());
    if (interrupted) {
        console.error(target, QStringLiteral("Stopped; %1 was not written.").arg(target));
        return ExitCode::Interrupted;
    }
    QJsonObject done = json;
    // The record's size is the bytes received, not the size the server announced.
    done.insert("bytes", dl.bytesReceived());
    console.record(
        done, QStringLiteral("%1 -> %2 (%3 bytes)").arg(address, target).arg(dl.bytesReceived()));
    return ExitCode::Done;
}

struct FetchOptions {
    std::string url;
    bool dryRun = false;
};

// Fetches the catalogue and stores it as the window's local copy.
ExitCode fetch(Console& console, const FetchOptions& options) {
    // --url replaces Catalogue::address for this fetch only; the copy always goes to the same
    // local path.
    const QString address =
        options.url.empty() ? Catalogue::address() : QString::fromStdString(options.url);
    const QString copy = Catalogue::localCopyPath();
    if (refused(console, address))
        return ExitCode::Refused;
    if (options.dryRun) {
        console.record({{"type", "file"}, {"path", copy}, {"url", address}, {"dryRun", true}},
                       QStringLiteral("would fetch %1 -> %2").arg(address, copy));
        return ExitCode::Done;
    }
    Inet inet;
    QEventLoop loop;
    std::optional<QByteArray> document;
    QString failure;
    // Both connections are made before fetchUrl starts the request.
    QObject::connect(&inet, &Inet::fetched, &loop, [&](const QByteArray& fetched) {
        document = fetched;
        loop.quit();
    });
    QObject::connect(&inet, &Inet::failed, &loop, [&](const QString& reason) {
        failure = reason;
        loop.quit();
    });
    inet.fetchUrl(address);
    // An interrupted fetch returns without a message and stores nothing.
    if (runUntilQuitOrInterrupted(loop))
        return ExitCode::Interrupted;
    // With no document, the failed signal ended the loop and `failure` holds its reason.
    if (!document)
        return transferFailed(console, address, failure, inet.refusedAddress());
    try {
        // The copy is stored only after the whole document arrived, so a failed or interrupted
        // fetch leaves the previous copy in place.
        Catalogue::store(*document, copy);
    } catch (const ComponentError& e) {
        console.error(copy, e.reason());
        return ExitCode::SomeFailed;
    }
    console.record(
        {{"type", "file"}, {"path", copy}, {"url", address}, {"bytes", document->size()}},
        QStringLiteral("%1 -> %2 (%3 bytes)").arg(address, copy).arg(document->size()));
    return ExitCode::Done;
}

// The entries of the local copy; nothing, with the reason printed, without one.
std::optional<QList<CatalogueEntry>> localEntries(Console& console) {
    const QString copy = Catalogue::localCopyPath();
    if (!QFileInfo::exists(copy)) {
        console.error(copy, QStringLiteral("No catalogue has been fetched yet; run \"quelta "
                                           "catalogue fetch\" first."));
        return std::nullopt;
    }
    try {
        return Catalogue::readEntries(copy);
    } catch (const ComponentError& e) {
        console.error(copy, e.reason());
        return std::nullopt;
    }
}

// An entry with neither name nor address is never listed or chosen, but keeps its position in the
// list.
bool listed(const CatalogueEntry& entry) {
    return !entry.name.isEmpty() || !entry.address.isEmpty();
}

ExitCode list(Console& console) {
    const auto entries = localEntries(console);
    if (!entries)
        return ExitCode::BadInput;
    // Numbers are positions in the full list, so they skip unlisted entries: with entry 2 empty,
    // the list shows 1 and 3, and find accepts the same numbers.
    for (qsizetype n = 0; n < entries->size(); ++n) {
        const CatalogueEntry& entry = entries->at(n);
        if (!listed(entry))
            continue;
        console.record({{"type", "entry"},
                        {"number", n + 1},
                        {"section", entry.section},
                        {"name", entry.name},
                        {"url", entry.address}},
                       QStringLiteral("%1  %2  %3").arg(n + 1, 2).arg(entry.name, entry.address));
    }
    return ExitCode::Done;
}

// The entry `wanted` names: its number in `catalogue list`, else its name
// (without regard to case).
std::optional<CatalogueEntry> find(const QList<CatalogueEntry>& entries, const QString& wanted) {
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    // A text that parses as a number is only ever taken as a number, so an entry named by digits
    // alone can be reached only by its position.
    if (isNumber)
        return number >= 1 && number <= entries.size() && listed(entries[number - 1])
                   ? std::optional(entries[number - 1])
                   : std::nullopt;
    // The wanted text is trimmed and compared without regard to case; of entries with equal names,
    // the first in the list wins.
    for (const CatalogueEntry& entry : entries)
        if (entry.name.compare(wanted.trimmed(), Qt::CaseInsensitive) == 0 && listed(entry))
            return entry;
    return std::nullopt;
}

ExitCode get(Console& console, const QString& wanted, const DownloadOptions& options) {
    const auto entries = localEntries(console);
    if (!entries)
        return ExitCode::BadInput;
    const std::optional<CatalogueEntry> entry = find(*entries, wanted);
    if (!entry) {
        console.error(wanted, QStringLiteral("The catalogue has no entry \"%1\"; \"quelta "
                                             "catalogue list\" shows its entries.")
                                  .arg(wanted));
        return ExitCode::BadInput;
    }
    // The address is trimmed both for this check and for the download, so an address of blanks
    // counts as none.
    if (entry->address.trimmed().isEmpty()) {
        console.error(
            wanted,
            QStringLiteral("The catalogue gives no download address for \"%1\".").arg(entry->name));
        return ExitCode::BadInput;
    }
    // The catalogue's download name only applies without -o.
    return download(console, entry->address.trimmed(), Catalogue::downloadName(*entry), options);
}

} // namespace

void addNetCommands(CommandSet& commands, CLI::App&) {
    CLI::App* catalogue = commands.addNoun("catalogue", "The download catalogue of MP3 files");

    // The shared_ptr keeps the options alive as long as the action that reads them; CLI11 writes
    // into the pointee.
    auto fetching = std::make_shared<FetchOptions>();
    CLI::App* fetchCommand = commands.addCommand(
        catalogue, "fetch",
        "Fetch the catalogue and keep it as the local copy the window shows (from the setting "
        "catalogue/url, else QUELTA_CATALOGUE_URL, else the built-in address)",
        [fetching](Console& console) { return fetch(console, *fetching); });
    fetchCommand->add_option("--url", fetching->url, "Fetch from this http or https address");
    fetchCommand->add_flag("-n,--dry-run", fetching->dryRun,
                           "Print what would be written; write nothing");

    commands.addCommand(catalogue, "list", "List the entries of the local copy, numbered",
                        [](Console& console) { return list(console); });

    auto getting = std::make_shared<DownloadOptions>();
    auto wanted = std::make_shared<std::string>();
    CLI::App* getCommand = commands.addCommand(
        catalogue, "get",
        "Download a catalogue entry, named by its number in the list or by its name",
        [getting, wanted](Console& console) {
            return get(console, QString::fromStdString(*wanted), *getting);
        });
    getCommand->add_option("ENTRY", *wanted, "The entry's number or name")->required();
    addDownloadOptions(getCommand, *getting);

    auto downloading = std::make_shared<DownloadOptions>();
    auto address = std::make_shared<std::string>();
    // A null parent places this get beside the catalogue noun, apart from catalogue get.
    CLI::App* downloadCommand = commands.addCommand(
        nullptr, "get", "Download a file over http or https (into its own name unless -o)",
        [downloading, address](Console& console) {
            const QString url = QString::fromStdString(*address);
            return download(console, url, QUrl(url).fileName(), *downloading);
        });
    downloadCommand->add_option("URL", *address, "The http or https address")->required();
    addDownloadOptions(downloadCommand, *downloading);
}
