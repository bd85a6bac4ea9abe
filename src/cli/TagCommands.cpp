/*
 * Registers the `tag` subcommands and holds the per-file work each one runs. Each subcommand
 * parses its options into structs created with make_shared and captured by its run callback. The
 * run callback feeds a per-file function that returns an ItemOutcome with a JSON object and a
 * plain-text line. The per-file functions open the file into a fresh Mp3Info, so a file that
 * cannot be opened fails its own item with BadInput, while a write that fails afterwards ends as
 * SomeFailed. Import and rename work across all inputs before any file is touched: import reads
 * and checks its whole line file first, and rename plans every target name in the runner's prepare
 * step.
 */
#include "cli/CommandSet.h"
#include "cli/ItemRunner.h"
#include "cli/ListOutput.h"
#include "cli/TagJson.h"
#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/tags/Genres.h"
#include "core/tags/Mp3Info.h"
#include "core/tags/TagEdit.h"
#include "core/tags/TagNaming.h"
#include "core/text/TagExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <optional>
#include <unistd.h>

namespace {

// Indexes the table by the enum's integer value, so the names must follow the order of
// Mp3Info::Field; textFieldName below does the same for TextField.
QString fieldName(Mp3Info::Field field) {
    static const char* const Names[] = {"artist", "album", "title", "year", "comment", "genre"};
    return QString::fromLatin1(Names[static_cast<int>(field)]);
}

QString textFieldName(Mp3Info::TextField field) {
    static const char* const Names[] = {"artist", "album", "title", "comment"};
    return QString::fromLatin1(Names[static_cast<int>(field)]);
}

// `path` opened, or the failure that ends its item.
std::optional<ItemOutcome> open(Mp3Info& info, const QString& path) {
    try {
        info.openFile(path);
        return std::nullopt;
    } catch (const ComponentError& e) {
        return ItemOutcome::failed(ExitCode::BadInput, e.reason());
    }
}

// The plain text puts the path on its own line, followed by the indented blocks that
// TagJson::plainTags builds.
ItemOutcome showTags(const QString& path) {
    Mp3Info info;
    if (auto failure = open(info, path))
        return *failure;
    QJsonObject json{{"type", "file"}};
    TagJson::addTags(json, info);
    return ItemOutcome::done(json, path + '\n' + TagJson::plainTags(info));
}

// The options of `tag set`, as the command line gives them.
struct SetOptions {
    std::string artist, album, title, year, comment, genre;
    // These are the CLI11 options themselves, kept so that count() can separate a value given as
    // empty, such as `--artist ""`, which sets the field to empty text, from an option that was
    // never given, which leaves the field alone.
    CLI::Option *artistGiven, *albumGiven, *titleGiven, *yearGiven, *commentGiven, *genreGiven;
    bool addId3v2 = false;
    bool dryRun = false;

    // Only options that were given become fields of the edit: for `--year 1999 --title X` the edit
    // holds year and title and leaves artist, album, comment and genre unset.
    TagEdit edit() const {
        TagEdit edit;
        const auto text = [](const CLI::Option* given, const std::string& value) {
            return given->count() ? std::optional(QString::fromStdString(value)) : std::nullopt;
        };
        edit.artist = text(artistGiven, artist);
        edit.album = text(albumGiven, album);
        edit.title = text(titleGiven, title);
        edit.year = text(yearGiven, year);
        edit.comment = text(commentGiven, comment);
        // The --genre check has already accepted this text, so Genres::number is known to hold a
        // value here and can be dereferenced.
        if (genreGiven->count())
            edit.genre = static_cast<short>(*Genres::number(QString::fromStdString(genre)));
        return edit;
    }
};

// The names always come in the order ID3v1 then ID3v2; they are used both in the JSON array and,
// joined with " and ", in the plain text.
QStringList tagNames(bool id3v1, bool id3v2) {
    QStringList names;
    if (id3v1)
        names.append(QStringLiteral("id3v1"));
    if (id3v2)
        names.append(QStringLiteral("id3v2"));
    return names;
}

// The values a save leaves in `info`.
QJsonObject setValues(const Mp3Info& info) {
    return {{"artist", info.artist()},   {"album", info.album()},
            {"title", info.title()},     {"year", info.year()},
            {"comment", info.comment()}, {"genre", info.genreName(info.genre())}};
}

ItemOutcome setTags(const QString& path, const TagEdit& edit, bool addId3v2, bool dryRun) {
    Mp3Info info;
    if (auto failure = open(info, path))
        return *failure;
    // ID3v1 is always listed; ID3v2 is listed only when the file has an ID3v2 tag or --id3v2 asks
    // to add one.
    const QStringList tags = tagNames(true, info.id3v2Tag() || addId3v2);
    QList<Mp3Info::TextField> replaced;
    // A dry run applies the edit to `info` without calling save, so the report shows the values
    // the edit would produce, `replaced` stays empty and no warning about "?" is given.
    if (dryRun) {
        edit.applyTo(info);
    } else {
        try {
            replaced = edit.save(info, true, addId3v2);
        } catch (const ComponentError& e) {
            return ItemOutcome::failed(ExitCode::SomeFailed, e.reason());
        }
    }
    // The values are read back from `info` rather than taken from the edit, so a genre given as a
    // number is reported as the name that genreName gives for it.
    const QJsonObject all = setValues(info);
    QJsonObject values;
    QStringList words;
    // Only the fields the edit names are reported; a title alone gives the plain text `a.mp3: set
    // title "X" in id3v1`.
    for (const Mp3Info::Field field : edit.fields()) {
        const QString name = fieldName(field);
        values.insert(name, all[name]);
        words.append(QStringLiteral("%1 \"%2\"").arg(name, all[name].toVariant().toString()));
    }
    QStringList replacedNames;
    for (const Mp3Info::TextField field : replaced)
        replacedNames.append(textFieldName(field));
    QJsonObject json{{"type", "file"},
                     {"set", values},
                     {"tags", QJsonArray::fromStringList(tags)},
                     {"dryRun", dryRun}};
    QString plain = QStringLiteral("%1: %2 %3 in %4")
                        .arg(path, dryRun ? QStringLiteral("would set") : QStringLiteral("set"),
                             words.join(QStringLiteral(", ")), tags.join(QStringLiteral(" and ")));
    if (!replaced.isEmpty()) {
        json.insert("replaced", QJsonArray::fromStringList(replacedNames));
        plain += QStringLiteral("\n%1: the ID3v1 tag holds characters of %2 only as \"?\"")
                     .arg(path, replacedNames.join(QStringLiteral(", ")));
    }
    return ItemOutcome::done(json, plain);
}

ItemOutcome clearTags(const QString& path, bool id3v1, bool id3v2, bool dryRun) {
    Mp3Info info;
    if (auto failure = open(info, path))
        return *failure;
    // `removed` lists only the tags that were both asked for and present. For example, `--v1` on a
    // file that has only an ID3v2 tag gives an empty list, so removeTags is not called and the
    // report says "no tag to remove".
    const QStringList removed =
        tagNames(id3v1 && info.id3v1Tag().has_value(), id3v2 && info.id3v2Tag().has_value());
    if (!dryRun && !removed.isEmpty()) {
        try {
            info.removeTags(id3v1, id3v2);
        } catch (const ComponentError& e) {
            return ItemOutcome::failed(ExitCode::SomeFailed, e.reason());
        }
    }
    const QString what = removed.isEmpty() ? QStringLiteral("no tag to remove")
                                           : (dryRun ? QStringLiteral("would remove ")
                                                     : QStringLiteral("removed ")) +
                                                 removed.join(QStringLiteral(" and "));
    return ItemOutcome::done(
        {{"type", "file"}, {"removed", QJsonArray::fromStringList(removed)}, {"dryRun", dryRun}},
        path + QStringLiteral(": ") + what);
}

// The rows go only into the JSON, under the "rows" key that the export command passes to
// runIntoListFile; the plain text is left empty.
ItemOutcome exportRows(const QString& path) {
    Mp3Info info;
    if (auto failure = open(info, path))
        return *failure;
    const QStringList rows = tagExportRows(info);
    return ItemOutcome::done({{"type", "file"}, {"rows", QJsonArray::fromStringList(rows)}}, {});
}

// What an import does to one tag of a file: remove it, write `values` into
// `fields` of it, or nothing.
struct TagChange {
    // changeOf sets `remove` only on its null branch, which returns before `values` can be filled,
    // so a change either removes or writes and never does both.
    bool remove = false;
    std::optional<Mp3Info::Tag> values;
    // The fields that are to be written: the ones that differ from the present tag, or every field
    // the line names when the tag does not exist yet.
    QList<Mp3Info::Field> fields;
};

// The change that `given` (the line's object for the tag, or null) makes to
// `present`; only values that differ from the file's count, so that an
// unedited line changes nothing.
TagChange changeOf(const QJsonValue& given, const std::optional<Mp3Info::Tag>& present) {
    TagChange change;
    // A null asks for removal, which counts only when the tag exists; null for a tag the file
    // lacks changes nothing.
    if (given.isNull()) {
        change.remove = present.has_value();
        return change;
    }
    if (!given.isObject())
        throw ComponentError(QStringLiteral("a tag must be an object or null"));
    QList<Mp3Info::Field> named;
    // The line's values are laid over the present tag, or over an empty tag when there is none, so
    // any field the line leaves out keeps its current value.
    const Mp3Info::Tag values =
        TagJson::valuesOf(given.toObject(), present.value_or(Mp3Info::Tag{}), named);
    // When a tag is present, only fields whose values differ count; a line equal to the file's tag
    // gives no fields, leaves `values` unset and causes no write.
    change.fields = present ? Mp3Info::differences(values, *present) : named;
    if (!change.fields.isEmpty())
        change.values = values;
    return change;
}

// Gives, for example, `id3v1 removed` or `id3v2 title, year`.
QString describe(const char* tag, const TagChange& change) {
    if (change.remove)
        return QStringLiteral("%1 removed").arg(QLatin1String(tag));
    QStringList names;
    for (const Mp3Info::Field field : change.fields)
        names.append(fieldName(field));
    return QStringLiteral("%1 %2").arg(QLatin1String(tag), names.join(QStringLiteral(", ")));
}

// One line of an import: the tags a file is to have, as `tag show --json`
// printed them ("id3v1" and "id3v2" objects, or null for no such tag; a tag
// the line leaves out stays as it is).
ItemOutcome importTags(const QString& path, const QJsonObject& line, bool dryRun) {
    Mp3Info info;
    if (auto failure = open(info, path))
        return *failure;
    TagChange id3v1, id3v2;
    // Both changes are worked out before anything is written, so an invalid value in either tag
    // fails the item with BadInput and the file is left untouched.
    try {
        if (line.contains("id3v1"))
            id3v1 = changeOf(line["id3v1"], info.id3v1Tag());
        if (line.contains("id3v2"))
            id3v2 = changeOf(line["id3v2"], info.id3v2Tag());
    } catch (const ComponentError& e) {
        return ItemOutcome::failed(ExitCode::BadInput, e.reason());
    }
    QStringList changes;
    // Only tags with a real change are described; an unedited line adds no entry and is reported
    // as "unchanged".
    for (const auto& [name, change] : {std::pair{"id3v1", &id3v1}, std::pair{"id3v2", &id3v2}})
        if (change->remove || change->values)
            changes.append(describe(name, *change));
    try {
        if (!dryRun) {
            // Writing comes before removal; the two never apply to the same tag, because changeOf
            // sets either `remove` or `values`.
            if (id3v1.values)
                info.writeId3v1(*id3v1.values);
            // ID3v2 is given the changed field list along with the values.
            if (id3v2.values)
                info.writeId3v2(*id3v2.values, id3v2.fields);
            if (id3v1.remove || id3v2.remove)
                info.removeTags(id3v1.remove, id3v2.remove);
        }
    } catch (const ComponentError& e) {
        return ItemOutcome::failed(ExitCode::SomeFailed, e.reason());
    }
    const QString what = changes.isEmpty() ? QStringLiteral("unchanged")
                                           : (dryRun ? QStringLiteral("would change ")
                                                     : QStringLiteral("changed ")) +
                                                 changes.join(QStringLiteral("; "));
    return ItemOutcome::done(
        {{"type", "file"}, {"changes", QJsonArray::fromStringList(changes)}, {"dryRun", dryRun}},
        path + QStringLiteral(": ") + what);
}

ItemOutcome tagsFromName(const QString& path, const QString& pattern, bool addId3v2, bool dryRun) {
    // The pattern is matched against the name without its directory or its final suffix: for
    // `/m/Abba - SOS.mp3` the text matched is `Abba - SOS`.
    const std::optional<TagEdit> edit =
        TagNaming::editFrom(pattern, QFileInfo(path).completeBaseName());
    if (!edit)
        return ItemOutcome::failed(ExitCode::BadInput,
                                   QStringLiteral("the name does not match the pattern \"%1\" (or "
                                                  "gives no year or genre where it names one)")
                                       .arg(pattern));
    // From here on, the edit is handled exactly as `tag set` handles its options, including the
    // dry run and --id3v2.
    return setTags(path, *edit, addId3v2, dryRun);
}

// The tag a file name is made from: the ID3v2 values where the file has
// them, since ID3v1 cuts them short, else the ID3v1 ones.
Mp3Info::Tag namingTag(const Mp3Info& info) {
    // Starts from the ID3v1 tag, or an empty tag, and lays each non-empty ID3v2 value over it; an
    // empty ID3v2 text, a year of 0, or a genre with neither a number nor text leaves the ID3v1
    // value in place.
    Mp3Info::Tag tag = info.id3v1Tag().value_or(Mp3Info::Tag{});
    const std::optional<Mp3Info::Tag>& id3v2 = info.id3v2Tag();
    if (!id3v2)
        return tag;
    for (auto [text, full] :
         {std::pair{&tag.artist, id3v2->artist}, std::pair{&tag.album, id3v2->album},
          std::pair{&tag.title, id3v2->title}, std::pair{&tag.comment, id3v2->comment}})
        if (!full.isEmpty())
            *text = full;
    if (id3v2->year)
        tag.year = id3v2->year;
    // The genre number and genre text are taken together, so an ID3v2 free-text genre does not sit
    // beside a leftover ID3v1 number.
    if (id3v2->genre != Mp3Info::NoGenre || !id3v2->genreText.isEmpty()) {
        tag.genre = id3v2->genre;
        tag.genreText = id3v2->genreText;
    }
    return tag;
}

// Chosen with --on-conflict, where Fail is the default.
enum class OnConflict { Fail, Skip, Number };

// Where each input of a rename goes, worked out for all of them at once:
// no two inputs go to one name and no existing file is replaced.
struct RenamePlan {
    QHash<QString, QString> targets;  // input to its new path
    QHash<QString, QString> failures; // input to the reason it stays
    // The inputs whose target was taken under OnConflict::Skip; they get no entry in `targets`.
    QSet<QString> skipped;

    RenamePlan(const std::vector<std::string>& files, const QString& pattern,
               OnConflict onConflict) {
        // Holds the targets already given to earlier inputs, so that two inputs whose tags give
        // the same name cannot both be sent to one path.
        QSet<QString> taken;
        for (const std::string& file : files) {
            const QString path = QString::fromStdString(file);
            Mp3Info info;
            try {
                info.openFile(path);
            } catch (const ComponentError&) {
                continue; // the work reports it
            }
            const QFileInfo source(path);
            // A name that is empty after trimming, or that is "." or "..", would point at no file
            // or at a directory, so the input fails instead.
            const QString name = TagNaming::nameFor(pattern, namingTag(info)).trimmed();
            if (name.isEmpty() || name == "." || name == "..") {
                failures.insert(path,
                                QStringLiteral("its tags give no name for \"%1\"").arg(pattern));
                continue;
            }
            // The old suffix is kept: `song.mp3` keeps `.mp3`, and a file name without a dot gets
            // no suffix.
            const QString suffix = source.suffix().isEmpty() ? QString() : '.' + source.suffix();
            // The target stays in the input's own folder; cleanPath makes it comparable with the
            // cleaned input path in the check below.
            QString target = QDir::cleanPath(source.dir().filePath(name + suffix));
            const auto isFree = [&](const QString& candidate) {
                return !taken.contains(candidate) && !QFileInfo::exists(candidate);
            };
            // A target equal to the input's own path skips the conflict check, because the file
            // already there is the input itself.
            if (target != QDir::cleanPath(path) && !isFree(target)) {
                if (onConflict == OnConflict::Fail) {
                    failures.insert(path,
                                    QStringLiteral("%1 exists or another file takes that name; "
                                                   "--on-conflict skip or number decides")
                                        .arg(target));
                    continue;
                }
                if (onConflict == OnConflict::Skip) {
                    skipped.insert(path);
                    continue;
                }
                // Numbering starts at 2 and goes on until a path is free both on disk and in
                // `taken`: if `Abba - SOS.mp3` is taken, it tries `Abba - SOS (2).mp3`, then
                // `(3)`, and so on.
                for (int number = 2; !isFree(target); ++number)
                    target = QDir::cleanPath(source.dir().filePath(
                        QStringLiteral("%1 (%2)%3").arg(name).arg(number).arg(suffix)));
            }
            // Recording the target before moving on to the next input keeps later inputs from
            // choosing it.
            taken.insert(target);
            targets.insert(path, target);
        }
    }
};

ItemOutcome renameFile(const QString& path, const RenamePlan& plan, bool dryRun) {
    // The plan's results are checked first: a failed input ends with its planned reason, and a
    // skipped one ends as Done without the file being opened.
    if (plan.failures.contains(path))
        return ItemOutcome::failed(ExitCode::SomeFailed, plan.failures.value(path));
    if (plan.skipped.contains(path))
        return {{}, ExitCode::Done, {}, true};
    // An input the plan could not open has no entry in the plan, so it reaches this point and
    // fails with the open error.
    Mp3Info info;
    if (auto failure = open(info, path))
        return *failure;
    const QString target = plan.targets.value(path);
    // A target equal to the cleaned input path is reported as unchanged, and no rename is
    // attempted.
    const bool unchanged = target == QDir::cleanPath(path);
    // QFile::rename does not overwrite an existing file, so a file that appears at the target
    // after planning makes this item fail instead of being replaced.
    if (!dryRun && !unchanged && !QFile::rename(path, target))
        return ItemOutcome::failed(
            ExitCode::SomeFailed,
            QStringLiteral("cannot be renamed to %1 (it may exist now)").arg(target));
    return ItemOutcome::done({{"type", "file"}, {"newPath", target}, {"dryRun", dryRun}},
                             unchanged ? path + QStringLiteral(": unchanged")
                                       : QStringLiteral("%1 → %2").arg(path, target));
}

void addDryRun(CLI::App* command, bool& dryRun) {
    command->add_flag("-n,--dry-run", dryRun, "Print what would be done and write nothing");
}

void addShow(CommandSet& commands, CLI::App* tag) {
    auto inputs = std::make_shared<InputOptions>();
    CLI::App* show = commands.addCommand(
        tag, "show", "Show the ID3v1 and ID3v2 tags of MP3 files", [inputs](Console& console) {
            return ItemRunner(console).run(
                *inputs,
                [](const Item& item, const ItemRunner::Progress&) { return showTags(item.path); });
        });
    addInputOptions(show, *inputs, "MP3 files");
}

void addSet(CommandSet& commands, CLI::App* tag) {
    auto inputs = std::make_shared<InputOptions>();
    auto options = std::make_shared<SetOptions>();
    CLI::App* set = commands.addCommand(
        tag, "set",
        "Set tag fields: the ID3v1 tag gets them over its other values, an ID3v2 tag the given "
        "fields only",
        [inputs, options](Console& console) {
            // The edit is built once per run, after parsing, and copied into the per-item
            // callback.
            const TagEdit edit = options->edit();
            // With no field given there is nothing to set, so this is a usage error raised before
            // any file is opened.
            if (edit.isEmpty()) {
                console.error({}, QStringLiteral("Name at least one field to set (see --help)."));
                return ExitCode::Usage;
            }
            return ItemRunner(console).run(
                *inputs, [edit, options](const Item& item, const ItemRunner::Progress&) {
                    return setTags(item.path, edit, options->addId3v2, options->dryRun);
                });
        });
    // A CLI11 validator accepts a value when it returns an empty string and rejects it with any
    // other string as the message.
    const auto year = CLI::Validator(
        [](std::string& text) {
            return Mp3Info::yearOf(QString::fromStdString(text))
                       ? std::string()
                       : "a year is a number from 0 to 9999";
        },
        "YEAR");
    const auto genre = CLI::Validator(
        [](std::string& text) {
            return Genres::number(QString::fromStdString(text))
                       ? std::string()
                       : "not a genre: give a number from 0 to 255 or a genre name";
        },
        "NAME|NUMBER");
    options->artistGiven = set->add_option("--artist", options->artist, "The artist");
    options->albumGiven = set->add_option("--album", options->album, "The album");
    options->titleGiven = set->add_option("--title", options->title, "The song title");
    options->yearGiven = set->add_option("--year", options->year, "The year")->check(year);
    options->commentGiven = set->add_option("--comment", options->comment, "The comment");
    options->genreGiven =
        set->add_option("--genre", options->genre, "The genre, by name or number")->check(genre);
    set->add_flag("--id3v2", options->addId3v2,
                  "Add an ID3v2.4 tag holding the given fields to a file that has none");
    addDryRun(set, options->dryRun);
    addInputOptions(set, *inputs, "MP3 files");
}

// The text from whyNotAPattern becomes the check's message, and CLI11 accepts the pattern only
// when that text is empty.
CLI::Validator patternCheck() {
    return CLI::Validator(
        [](std::string& text) {
            return TagNaming::whyNotAPattern(QString::fromStdString(text)).toStdString();
        },
        "PATTERN");
}

void addClear(CommandSet& commands, CLI::App* tag) {
    struct Options {
        InputOptions inputs;
        bool id3v1 = false, id3v2 = false, dryRun = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* clear = commands.addCommand(
        tag, "clear", "Remove the ID3v1 tag, the ID3v2 tag or both (the default) from MP3 files",
        [options](Console& console) {
            // Giving neither flag means both: `clear` alone removes both tags, while `clear --v2`
            // removes only the ID3v2 tag.
            const bool both = !options->id3v1 && !options->id3v2;
            return ItemRunner(console).run(
                options->inputs, [options, both](const Item& item, const ItemRunner::Progress&) {
                    return clearTags(item.path, both || options->id3v1, both || options->id3v2,
                                     options->dryRun);
                });
        });
    clear->add_flag("--v1", options->id3v1, "Remove the ID3v1 tag");
    clear->add_flag("--v2", options->id3v2, "Remove the ID3v2 tag");
    addDryRun(clear, options->dryRun);
    addInputOptions(clear, options->inputs, "MP3 files");
}

void addExport(CommandSet& commands, CLI::App* tag) {
    struct Options {
        InputOptions inputs;
        std::string output;
        bool dryRun = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* exportCommand = commands.addCommand(
        tag, "export", "Write the tags of MP3 files to a text file, six lines each",
        [options](Console& console) {
            // Each item's "rows" are gathered into the --output file, with the file name and the
            // --dry-run setting passed along to runIntoListFile.
            return runIntoListFile(
                console, options->inputs,
                [](const Item& item, const ItemRunner::Progress&) { return exportRows(item.path); },
                "rows", {QString::fromStdString(options->output), options->dryRun});
        });
    exportCommand->add_option("-o,--output", options->output, "The text file to write (replaced)")
        ->required();
    addDryRun(exportCommand, options->dryRun);
    addInputOptions(exportCommand, options->inputs, "MP3 files");
}

// The lines of an import file ("-" for standard input): the files in the
// order of their lines, each with its object. Lines of other types (a
// summary, errors) are passed over.
struct ImportLines {
    // `paths` keeps the line order for the runner, and `objects` maps each path string to the
    // object from its line.
    std::vector<std::string> paths;
    QHash<QString, QJsonObject> objects;
};

std::optional<ImportLines> readImport(const QString& name, Console& console) {
    // Reading "-" from a terminal would wait for typed input, so it is refused with a hint.
    if (name == "-" && isatty(STDIN_FILENO)) {
        console.error({}, QStringLiteral("standard input is a terminal: pipe the lines in, or "
                                         "name the file that holds them."));
        return std::nullopt;
    }
    try {
        if (name != "-")
            requireRegularFile(name); // a pipe or a device by name could block
    } catch (const ComponentError& e) {
        console.error(name, e.reason());
        return std::nullopt;
    }
    QFile file;
    // The name "-" wraps the process's standard input; any other name is opened as a file.
    const bool opened = name == "-" ? file.open(stdin, QIODevice::ReadOnly)
                                    : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    if (!opened) {
        console.error(name, file.errorString());
        return std::nullopt;
    }
    ImportLines lines;
    // `number` counts every physical line, blank ones included, so error messages point at the
    // real line in the file.
    for (int number = 1; !file.atEnd(); ++number) {
        const QByteArray text = file.readLine().trimmed();
        if (text.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        const QJsonObject object = document.object();
        // The faults are checked in order: not an object; then a line of another type, which is no
        // fault and is passed over; then a missing or non-text "path"; then a path named by an
        // earlier line. For example, `{"type":"summary"}` passes even without a path, while
        // `{"path":"a.mp3"}` given twice fails on the second line.
        const QString fault = !document.isObject()
                                  ? QStringLiteral("is not a JSON object") +
                                        (error.error ? ": " + error.errorString() : QString())
                              : object.contains("type") && object["type"] != "file" ? QString()
                              : !object["path"].isString() ? QStringLiteral("has no \"path\"")
                              : lines.objects.contains(object["path"].toString())
                                  ? QStringLiteral("names a file an earlier line names")
                                  : QString();
        // One bad line ends the whole import before any file is touched.
        if (!fault.isEmpty()) {
            console.error(
                name, QStringLiteral("line %1 %2; nothing was changed.").arg(number).arg(fault));
            return std::nullopt;
        }
        // A line without "type" counts as a file line.
        if (!object.contains("type") || object["type"] == "file") {
            lines.paths.push_back(object["path"].toString().toStdString());
            lines.objects.insert(object["path"].toString(), object);
        }
    }
    return lines;
}

void addImport(CommandSet& commands, CLI::App* tag) {
    struct Options {
        std::string file;
        bool dryRun = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* import = commands.addCommand(
        tag, "import", "Apply the JSON lines of `tag show --json` (edited) to the files they name",
        [options](Console& console) {
            // The parsed lines are held in a shared pointer that the per-item callback captures.
            const auto lines = std::make_shared<const std::optional<ImportLines>>(
                readImport(QString::fromStdString(options->file), console));
            if (!*lines)
                return ExitCode::BadInput;
            // The inputs are exactly the line file's paths, in the file's order; the import
            // command has no other input options.
            InputOptions inputs;
            inputs.files = (*lines)->paths;
            return ItemRunner(console).run(inputs, [lines, options](const Item& item,
                                                                    const ItemRunner::Progress&) {
                // Each item looks up its object by path; an object with neither "id3v1" nor
                // "id3v2" leaves both tags as they are.
                return importTags(item.path, (*lines)->objects.value(item.path), options->dryRun);
            });
        });
    import
        ->add_option("FILE", options->file,
                     "JSON Lines, one file's tags each (- for standard input)")
        ->required();
    addDryRun(import, options->dryRun);
}

void addRename(CommandSet& commands, CLI::App* tag) {
    struct Options {
        InputOptions inputs;
        std::string pattern;
        OnConflict onConflict = OnConflict::Fail;
        bool dryRun = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* rename = commands.addCommand(
        tag, "rename", "Rename MP3 files after their tags, in their own folders",
        [options](Console& console) {
            // Planned over every input the runner collects, before any is renamed.
            const auto plan = std::make_shared<std::optional<RenamePlan>>();
            ItemRunner runner(console);
            runner.setPrepare([plan, options](const QList<Item>& items) {
                std::vector<std::string> files;
                for (const Item& item : items)
                    files.push_back(item.path.toStdString());
                // The plan is built in place here, and each item callback reads it through
                // `**plan`, which relies on prepare having run first.
                plan->emplace(files, QString::fromStdString(options->pattern), options->onConflict);
            });
            return runner.run(options->inputs,
                              [plan, options](const Item& item, const ItemRunner::Progress&) {
                                  return renameFile(item.path, **plan, options->dryRun);
                              });
        });
    rename
        ->add_option("--template", options->pattern,
                     "The new name, e.g. '{artist} - {title}' (the suffix stays)")
        ->required()
        ->check(patternCheck());
    // Policy names map to OnConflict values and are matched ignoring case, so `--on-conflict
    // NUMBER` is accepted as well.
    const std::map<std::string, OnConflict> policies{
        {"fail", OnConflict::Fail}, {"skip", OnConflict::Skip}, {"number", OnConflict::Number}};
    rename
        ->add_option("--on-conflict", options->onConflict,
                     "When the name is taken: fail (default), skip, or number it \"Name (2)\"")
        ->transform(CLI::CheckedTransformer(policies, CLI::ignore_case));
    addDryRun(rename, options->dryRun);
    addInputOptions(rename, options->inputs, "MP3 files");
}

void addFromName(CommandSet& commands, CLI::App* tag) {
    struct Options {
        InputOptions inputs;
        std::string pattern;
        bool addId3v2 = false, dryRun = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* fromName = commands.addCommand(
        tag, "from-name", "Set tag fields from the file names, as `tag set` sets them",
        [options](Console& console) {
            return ItemRunner(console).run(
                options->inputs, [options](const Item& item, const ItemRunner::Progress&) {
                    // The pattern has passed the same check as rename's template, so only a valid
                    // pattern reaches tagsFromName.
                    return tagsFromName(item.path, QString::fromStdString(options->pattern),
                                        options->addId3v2, options->dryRun);
                });
        });
    fromName
        ->add_option("--pattern", options->pattern,
                     "How a name holds the fields, e.g. '{artist} - {title}'")
        ->required()
        ->check(patternCheck());
    fromName->add_flag("--id3v2", options->addId3v2,
                       "Add an ID3v2.4 tag holding the fields to a file that has none");
    addDryRun(fromName, options->dryRun);
    addInputOptions(fromName, options->inputs, "MP3 files");
}

} // namespace

// The second argument is unused; every subcommand is attached under the `tag` noun.
void addTagCommands(CommandSet& commands, CLI::App&) {
    CLI::App* tag =
        commands.addNoun("tag", "Show, set, clear, export and import the tags of MP3 files");
    addShow(commands, tag);
    addSet(commands, tag);
    addClear(commands, tag);
    addExport(commands, tag);
    addImport(commands, tag);
    addRename(commands, tag);
    addFromName(commands, tag);
}
