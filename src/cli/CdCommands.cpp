#include "cli/CommandSet.h"
#include "cli/Interrupt.h"
#include "cli/ItemRunner.h"
#include "core/ComponentError.h"
#include "core/cd/CdSources.h"
#include "core/cd/CdioDisc.h"
#include "core/cd/DiscImageRecorder.h"
#include "core/cd/TrackFileNames.h"
#include "core/cd/TrackRip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <optional>

namespace {

// A failure that ends the whole command, with its exit code.
struct CommandFailure {
    ExitCode code;
    QString message;
};

// Runs `command`, turning a failure into an error line and its exit code.
ExitCode guarded(Console& console, const QString& path, const std::function<ExitCode()>& command) {
    try {
        return command();
    } catch (const CommandFailure& failure) {
        console.error(path, failure.message);
        return failure.code;
    }
}

// A disc the user named, opened: what cannot be found is bad input, what
// cannot be read is the drive's or the disc's failure.
struct OpenDisc {
    CdSource source;
    std::unique_ptr<CdioDisc> disc;
};

OpenDisc openDisc(const QString& name) {
    CdSource source;
    try {
        startLibcdio();
        source = findCdSource(listCdSources(), name);
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::BadInput, e.reason()};
    }
    try {
        return {source, std::make_unique<CdioDisc>(source.source, source.image)};
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
}

QList<CdioDisc::TocTrack> tableOfContents(const CdioDisc& disc) {
    try {
        const QList<CdioDisc::TocTrack> tracks = disc.tracks();
        if (tracks.isEmpty())
            throw CommandFailure{ExitCode::Device, QStringLiteral("The drive holds no disc.")};
        return tracks;
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
}

QString textAt(const QList<QString>& texts, int track) {
    return texts.value(track - 1);
}

// ---- cd drives

ExitCode listDrives(Console& console) {
    startLibcdio();
    const QList<CdSource> sources = listCdSources();
    for (int number = 1; number <= sources.size(); ++number) {
        const CdSource& source = sources[number - 1];
        console.record({{"type", "drive"},
                        {"number", number},
                        {"name", source.name},
                        {"path", source.source},
                        {"image", source.image}},
                       QStringLiteral("%1  %2").arg(number, 2).arg(source.name));
    }
    if (sources.isEmpty())
        console.summary(QStringLiteral("No CD drive and no disc image found."));
    return ExitCode::Done;
}

// ---- cd tracks

ExitCode listTracks(Console& console, const QString& name) {
    const OpenDisc opened = openDisc(name);
    const CdioDisc::CdText text = opened.disc->cdText();
    for (const CdioDisc::TocTrack& track : tableOfContents(*opened.disc)) {
        const QString title = textAt(text.trackTitles, track.number);
        const QString performer = textAt(text.trackPerformers, track.number);
        QJsonObject json{{"type", "track"},          {"path", opened.source.source},
                         {"track", track.number},    {"start", track.first},
                         {"sectors", track.sectors}, {"seconds", track.sectors / 75.0},
                         {"audio", track.audio}};
        if (!title.isEmpty())
            json.insert("title", title);
        if (!performer.isEmpty())
            json.insert("performer", performer);
        QString plain = QStringLiteral("%1  %2  %3%4")
                            .arg(track.number, 2)
                            .arg(cueTime(track.first), cueTime(track.sectors),
                                 track.audio ? QString() : QStringLiteral("  (data)"));
        if (!title.isEmpty())
            plain += QStringLiteral("  ") + title;
        if (!performer.isEmpty())
            plain += QStringLiteral(" / ") + performer;
        console.record(json, plain);
    }
    return ExitCode::Done;
}

// ---- cd rip

// "1,3-5" as the track numbers in it, in order; throws on anything else.
QList<int> parseTrackList(const QString& list, int trackCount) {
    QList<int> numbers;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        bool firstOk = false;
        bool lastOk = false;
        const int first = ends.first().toInt(&firstOk);
        const int last = ends.size() == 2 ? ends.last().toInt(&lastOk) : first;
        if (!firstOk || ends.size() > 2 || (ends.size() == 2 && !lastOk) || first > last)
            throw CommandFailure{
                ExitCode::Usage,
                QStringLiteral("--tracks takes numbers and ranges such as 1,3-5; \"%1\" is not "
                               "one.")
                    .arg(part)};
        if (first < 1 || last > trackCount)
            throw CommandFailure{ExitCode::BadInput,
                                 QStringLiteral("The disc has tracks 1 to %1; --tracks asks for "
                                                "%2.")
                                     .arg(trackCount)
                                     .arg(part)};
        for (int number = first; number <= last; ++number)
            if (!numbers.contains(number))
                numbers.append(number);
    }
    return numbers;
}

struct RipOptions {
    std::string tracks;
    OutputOptions outputs;
    bool paranoia = false; // images too; drives always
    bool dryRun = false;
};

// The disc's name in file names: its CD-TEXT title, else the image's name.
QString discName(const OpenDisc& opened, const CdioDisc::CdText& text) {
    if (!text.title.isEmpty())
        return text.title;
    return opened.source.image ? QFileInfo(opened.source.source).completeBaseName()
                               : QStringLiteral("CD");
}

// One track of a rip: what to read and where it goes.
struct RipItem {
    int number;
    QString output;
};

QList<RipItem> planRip(const OpenDisc& opened, const RipOptions& options) {
    const QList<CdioDisc::TocTrack> toc = tableOfContents(*opened.disc);
    QList<int> numbers;
    if (options.tracks.empty()) {
        for (const CdioDisc::TocTrack& track : toc)
            if (track.audio)
                numbers.append(track.number);
    } else {
        numbers = parseTrackList(QString::fromStdString(options.tracks), int(toc.size()));
    }
    const CdioDisc::CdText text = opened.disc->cdText();
    const QString pattern = QString::fromStdString(options.outputs.output);
    const QDir folder(QString::fromStdString(options.outputs.outDir));
    QList<RipItem> items;
    QSet<QString> names;
    for (int number : numbers) {
        const TrackNameFields fields{discName(opened, text), number,
                                     textAt(text.trackTitles, number),
                                     textAt(text.trackPerformers, number)};
        try {
            items.append({number, folder.filePath(trackFileName(pattern, fields))});
        } catch (const ComponentError& e) {
            throw CommandFailure{ExitCode::Usage, e.reason()};
        }
        names.insert(items.last().output);
    }
    // A name that several tracks share gets each track's "-NN", as in the window.
    if (names.size() < items.size())
        for (RipItem& item : items)
            item.output = numberedTrackFile(item.output, item.number);
    return items;
}

// Reads one track; returns the failure's exit code, Done when written.
ExitCode ripOne(Console& console, const OpenDisc& opened, const RipItem& item,
                const RipOptions& options) {
    const OutputOptions::OnExist onExist = options.outputs.onExist;
    const QString& path = opened.source.source;
    if (QFileInfo::exists(item.output) && onExist != OutputOptions::OnExist::Overwrite) {
        if (onExist == OutputOptions::OnExist::Skip)
            return ExitCode::Done;
        console.error(
            path, QStringLiteral("%1 exists; --on-exist overwrite replaces it.").arg(item.output));
        return ExitCode::SomeFailed;
    }
    try {
        const CdioDisc::Track track = opened.disc->audioTrack(item.number);
        QElapsedTimer clock;
        clock.start();
        const auto progress = [&](int done) {
            const double fraction = double(done) / track.sectors;
            const double elapsed = clock.elapsed() / 1000.0;
            console.progress(item.output, fraction,
                             fraction > 0.01 ? elapsed * (1 - fraction) / fraction : -1);
        };
        const bool written =
            ripTrackToWav(*opened.disc, track, item.output,
                          options.paranoia || !opened.source.image, Interrupt::token(), progress);
        console.endProgress();
        if (!written)
            return ExitCode::Interrupted;
        console.record({{"type", "track"},
                        {"path", path},
                        {"track", item.number},
                        {"file", item.output},
                        {"sectors", track.sectors}},
                       QStringLiteral("Track %1 -> %2").arg(item.number, 2).arg(item.output));
        return ExitCode::Done;
    } catch (const ComponentError& e) {
        console.endProgress();
        console.error(path, QStringLiteral("Track %1: %2").arg(item.number).arg(e.reason()));
        return ExitCode::Device;
    }
}

ExitCode rip(Console& console, const QString& name, const RipOptions& options) {
    const OpenDisc opened = openDisc(name);
    const QList<RipItem> items = planRip(opened, options);
    if (options.dryRun) {
        for (const RipItem& item : items)
            console.record({{"type", "track"},
                            {"path", opened.source.source},
                            {"track", item.number},
                            {"file", item.output},
                            {"dryRun", true}},
                           QStringLiteral("Track %1 -> %2 (not written)")
                               .arg(item.number, 2)
                               .arg(item.output));
        return ExitCode::Done;
    }
    int done = 0;
    std::optional<ExitCode> failure;
    for (const RipItem& item : items) {
        const ExitCode result = ripOne(console, opened, item, options);
        if (result == ExitCode::Interrupted || Interrupt::requested())
            return ExitCode::Interrupted;
        if (result == ExitCode::Done)
            ++done;
        else if (!failure || *failure != result)
            failure = failure ? ExitCode::SomeFailed : result;
    }
    if (!failure)
        return ExitCode::Done;
    return done > 0 ? ExitCode::SomeFailed : *failure;
}

void addRipCommand(CommandSet& commands, CLI::App* cd) {
    auto source = std::make_shared<std::string>();
    auto options = std::make_shared<RipOptions>();
    options->outputs.output = "{disc} - {track:02}.wav";
    CLI::App* command = commands.addCommand(
        cd, "rip", "Read audio tracks of a disc or a CUE/BIN image into WAV files",
        [source, options](Console& console) {
            const QString name = QString::fromStdString(*source);
            return guarded(console, name, [&] { return rip(console, name, *options); });
        });
    command->add_option("DRIVE", *source, "A drive's number or device, or a CUE sheet")->required();
    command->add_option("--tracks", options->tracks,
                        "The tracks to read, such as 1,3-5 (default: every audio track)");
    addOutputOptions(command, options->outputs);
    command->get_option("-o")
        ->description("The name of each track's file; fields {disc}, {track}, {track:02}, "
                      "{title}, {performer}")
        ->default_str(options->outputs.output);
    command->get_option("--out-dir")->description("Write the tracks into this folder");
    command->add_flag("--paranoia", options->paranoia,
                      "Read images through full paranoia too, as drives are read");
    command->add_flag("-n,--dry-run", options->dryRun, "Print the files that would be written");
}

} // namespace

void addCdCommands(CommandSet& commands, CLI::App&) {
    CLI::App* cd = commands.addNoun("cd", "Audio CDs and CUE/BIN disc images");
    commands.addCommand(cd, "drives", "List the CD drives and the known disc images", listDrives);

    auto tracksSource = std::make_shared<std::string>();
    commands
        .addCommand(cd, "tracks", "List the tracks of a disc or a CUE/BIN image",
                    [tracksSource](Console& console) {
                        const QString name = QString::fromStdString(*tracksSource);
                        return guarded(console, name, [&] { return listTracks(console, name); });
                    })
        ->add_option("DRIVE", *tracksSource, "A drive's number or device, or a CUE sheet")
        ->required();

    addRipCommand(commands, cd);
}
