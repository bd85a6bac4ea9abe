/*
 * Defines the playlist commands: new writes an M3U of files and expanded folders, show prints each
 * playlist's entries, and check reports entries whose file is missing. new turns folders into MP3
 * files before the runner sees them and gathers each file's absolute path into one list through
 * runIntoListFile. check reads, through a gather callback, the summary record its work appends
 * last, and turns a run that was otherwise done into SomeFailed when any entry was missing.
 */
#include "cli/CommandSet.h"
#include "cli/ItemRunner.h"
#include "cli/ListOutput.h"
#include "core/text/Playlist.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {

// The MP3 files of `folder` and of the folders in it, each folder's entries
// in name order; a cover picture or a text beside them is no entry.
void addFolder(const QString& folder, std::vector<std::string>& files) {
    // Subfolders and files are sorted together by name, with no directories first, so a
    // subfolder's files come at its own place: a.mp3, b/ holding x.mp3, then c.mp3 gives a.mp3,
    // b/x.mp3, c.mp3.
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.isDir())
            addFolder(entry.filePath(), files);
        else if (entry.suffix().compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0)
            files.push_back(entry.filePath().toStdString());
    }
}

// The inputs with each folder replaced by its files (the other options kept).
InputOptions expandFolders(const InputOptions& inputs) {
    InputOptions files = inputs;
    files.files.clear();
    // Only folders named as inputs are expanded; a named file is kept whatever its suffix, and the
    // other options carry over unchanged.
    for (const std::string& input : inputs.files) {
        if (QFileInfo(QString::fromStdString(input)).isDir())
            addFolder(QString::fromStdString(input), files.files);
        else
            files.files.push_back(input);
    }
    return files;
}

ItemOutcome showEntries(const QString& path) {
    ItemOutcome outcome;
    const QStringList entries = Playlist::entries(path);
    for (qsizetype i = 0; i < entries.size(); ++i)
        outcome.records.append(
            {{{"type", "entry"}, {"index", i + 1}, {"entry", entries[i]}}, entries[i]});
    return outcome;
}

ItemOutcome checkEntries(const QString& path) {
    ItemOutcome outcome;
    const QStringList entries = Playlist::entries(path);
    int missing = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString file = Playlist::entryFile(entries[i], path);
        // Each entry is resolved against its playlist by Playlist::entryFile; anything but an
        // existing regular file, a folder included, counts as missing.
        if (QFileInfo(file).isFile())
            continue;
        ++missing;
        outcome.records.append(
            {{{"type", "entry"},
              {"index", i + 1},
              {"entry", entries[i]},
              {"file", file},
              {"missing", true}},
             QStringLiteral("%1: entry %2 is missing: %3").arg(path).arg(i + 1).arg(entries[i])});
    }
    // The summary comes last, after any missing entries, because check's gather reads it through
    // records.last().
    outcome.records.append(
        {{{"type", "file"}, {"entries", entries.size()}, {"missing", missing}},
         QStringLiteral("%1: %2 entries, %3 missing").arg(path).arg(entries.size()).arg(missing)});
    return outcome;
}

void addNew(CommandSet& commands, CLI::App* playlist) {
    struct Options {
        InputOptions inputs;
        std::string output;
        bool dryRun = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* create = commands.addCommand(
        playlist, "new", "Write a playlist of files and of the files in folders, in name order",
        [options](Console& console) {
            return runIntoListFile(
                console, expandFolders(options->inputs),
                [](const Item& item, const ItemRunner::Progress&) {
                    // An absolute path keeps the entry valid wherever the playlist or the current
                    // folder is; the plain text is left empty.
                    const QString entry = QFileInfo(item.path).absoluteFilePath();
                    return ItemOutcome::done({{"type", "entry"}, {"entry", entry}}, {});
                },
                "entry", {QString::fromStdString(options->output), options->dryRun});
        });
    create->add_option("-o,--output", options->output, "The playlist to write (replaced)")
        ->required();
    create->add_flag("-n,--dry-run", options->dryRun, "Print what would be done and write nothing");
    addInputOptions(create, options->inputs, "Files and folders");
}

void addShow(CommandSet& commands, CLI::App* playlist) {
    auto inputs = std::make_shared<InputOptions>();
    CLI::App* show = commands.addCommand(
        playlist, "show", "Print the entries of playlists, one a line", [inputs](Console& console) {
            return ItemRunner(console).run(*inputs,
                                           [](const Item& item, const ItemRunner::Progress&) {
                                               return showEntries(item.path);
                                           });
        });
    addInputOptions(show, *inputs, "Playlists");
}

void addCheck(CommandSet& commands, CLI::App* playlist) {
    auto inputs = std::make_shared<InputOptions>();
    CLI::App* check = commands.addCommand(
        playlist, "check",
        "List the entries of playlists whose file is missing (exit 1 when any is)",
        [inputs](Console& console) {
            bool missing = false;
            ItemRunner runner(console);
            // Only done outcomes reach the gather, so a playlist that failed to run adds nothing
            // to `missing`.
            runner.setGather([&missing](const Item&, const ItemOutcome& outcome) {
                missing = missing || outcome.records.last().json["missing"].toInt() > 0;
            });
            const ExitCode code =
                runner.run(*inputs, [](const Item& item, const ItemRunner::Progress&) {
                    return checkEntries(item.path);
                });
            // Missing entries turn only a fully done run into SomeFailed; any other code passes
            // through unchanged.
            return code == ExitCode::Done && missing ? ExitCode::SomeFailed : code;
        });
    addInputOptions(check, *inputs, "Playlists");
}

} // namespace

void addPlaylistCommands(CommandSet& commands, CLI::App&) {
    CLI::App* playlist = commands.addNoun("playlist", "Write, show and check M3U playlists");
    addNew(commands, playlist);
    addShow(commands, playlist);
    addCheck(commands, playlist);
}
