#include "cli/CdCommandSupport.h"
#include "cli/Interrupt.h"
#include "cli/ItemRunner.h"
#include "core/ComponentError.h"
#include "core/cd/AccurateRipDatabase.h"
#include "core/cd/DiscIdentity.h"
#include "core/cd/RipLog.h"
#include "core/cd/RippedCueSheet.h"
#include "core/cd/TrackFileNames.h"
#include "core/cd/TrackRip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <optional>

namespace {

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
    std::optional<int> offset; // else the drive's setting; images 0
    bool paranoia = false;     // images too; drives always
    bool cue = false;
    bool log = false;
    bool verify = false; // against the AccurateRip database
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

// --offset, else the setting "cd/readOffset/<drive name>" for a drive; an
// image has no drive whose offset it would need.
int readOffset(const OpenDisc& opened, const RipOptions& options) {
    if (options.offset)
        return *options.offset;
    if (opened.source.image)
        return 0;
    return QSettings().value(QStringLiteral("cd/readOffset/") + opened.source.name, 0).toInt();
}

RipLog startLog(const OpenDisc& opened, const RipOptions& options) {
    RipLog log;
    log.program = QStringLiteral("Quelta Pro ") + QCoreApplication::applicationVersion();
    log.drive = QStringLiteral("%1 (%2)").arg(opened.source.name, opened.source.source);
    log.paranoia = options.paranoia || !opened.source.image;
    log.offset = readOffset(opened, options);
    if (options.cue || options.log || options.verify) {
        log.toc = tableOfContents(*opened.disc);
        try {
            log.identity = identifyDisc(discTocOf(*opened.disc));
        } catch (const ComponentError& e) {
            throw CommandFailure{ExitCode::Device, e.reason()};
        }
    }
    return log;
}

// Writes `bytes` as `path`, whole or not at all; false, said why, when it cannot.
bool writeWhole(Console& console, const QString& path, const QByteArray& bytes,
                OutputOptions::OnExist onExist) {
    if (QFileInfo::exists(path) && onExist != OutputOptions::OnExist::Overwrite) {
        if (onExist == OutputOptions::OnExist::Skip)
            return true;
        console.error(path, QStringLiteral("It exists; --on-exist overwrite replaces it."));
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        console.record({{"type", "file"}, {"path", path}}, QStringLiteral("Wrote ") + path);
        return true;
    }
    console.error(path, QStringLiteral("Cannot write it: ") + file.errorString());
    return false;
}

// The CUE sheet and the log beside the tracks, named after the disc.
bool writeRipFiles(Console& console, const OpenDisc& opened, const RipOptions& options,
                   const RipLog& log) {
    if (log.tracks.isEmpty() || (!options.cue && !options.log))
        return true;
    QString folder = QString::fromStdString(options.outputs.outDir);
    for (const RipLog::Track& track : log.tracks)
        if (folder.isEmpty() && !track.file.isEmpty())
            folder = QFileInfo(track.file).path();
    const QString base = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                             .filePath(discName(opened, opened.disc->cdText()).replace('/', '-'));
    if (opened.disc->isImageFile(base + QStringLiteral(".cue"))) {
        console.error(base + QStringLiteral(".cue"),
                      QStringLiteral("It is the sheet of the disc image being read; choose "
                                     "another folder with --out-dir."));
        return false;
    }
    bool written = true;
    if (options.cue) {
        QList<RippedTrackFile> files;
        for (const RipLog::Track& track : log.tracks)
            if (!track.file.isEmpty())
                files.append({track.number, track.file});
        written =
            writeWhole(console, base + QStringLiteral(".cue"),
                       rippedCueSheet(base + QStringLiteral(".cue"), files, opened.disc->cdText()),
                       options.outputs.onExist);
    }
    if (options.log)
        written = writeWhole(console, base + QStringLiteral(".log"), log.text(),
                             options.outputs.onExist) &&
                  written;
    return written;
}

// A track's verdict in its JSON record; the version is null unless verified.
QJsonObject accurateRipJson(const AccurateRipVerdict& verdict) {
    const bool verified = verdict.status == AccurateRipVerdict::Status::Verified;
    return {{"status", verdict.statusName()},
            {"confidence", verdict.confidence},
            {"version", verified ? QJsonValue(verdict.version) : QJsonValue()}};
}

// Reads one track and checks it against `database` when given; returns the
// failure's exit code, Mismatch when the database knows other sums, Done
// when written.
ExitCode ripOne(Console& console, const OpenDisc& opened, const RipItem& item,
                const RipOptions& options, const AccurateRipLookup* database,
                RipLog::Track& logged) {
    logged = {item.number, {}, 0, 0, 0, QStringLiteral("not written")};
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
        const std::optional<TrackChecksums> sums =
            ripTrackToWav(*opened.disc, track, item.output, readOffset(opened, options),
                          options.paranoia || !opened.source.image, Interrupt::token(), progress);
        console.endProgress();
        if (!sums)
            return ExitCode::Interrupted;
        logged = {item.number,           item.output,           sums->crc32(),
                  sums->accurateRipV1(), sums->accurateRipV2(), QStringLiteral("not verified")};
        QJsonObject record{{"type", "track"},
                           {"path", path},
                           {"track", item.number},
                           {"file", item.output},
                           {"sectors", track.sectors},
                           {"crc32", hex8(sums->crc32())},
                           {"accurateRipV1", hex8(sums->accurateRipV1())},
                           {"accurateRipV2", hex8(sums->accurateRipV2())}};
        QString line = QStringLiteral("Track %1 -> %2  CRC32 %3  AccurateRip v1 %4 v2 %5")
                           .arg(item.number, 2)
                           .arg(item.output, hex8(sums->crc32()), hex8(sums->accurateRipV1()),
                                hex8(sums->accurateRipV2()));
        AccurateRipVerdict verdict;
        if (database) {
            verdict = database->verdict(item.number, sums->accurateRipV1(), sums->accurateRipV2());
            logged.result = verdict.text();
            record.insert("accurateRip", accurateRipJson(verdict));
            line += QStringLiteral(": ") + verdict.text();
        }
        console.record(record, line);
        if (verdict.status != AccurateRipVerdict::Status::Mismatch)
            return ExitCode::Done;
        console.error(item.output, QStringLiteral("Track %1 does not match the AccurateRip "
                                                  "database: its sums are none that other rips "
                                                  "of the disc gave.")
                                       .arg(item.number));
        return ExitCode::Mismatch;
    } catch (const ComponentError& e) {
        console.endProgress();
        console.error(path, QStringLiteral("Track %1: %2").arg(item.number).arg(e.reason()));
        logged.result = QStringLiteral("failed: ") + e.reason();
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
    bool mismatch = false;
    std::optional<ExitCode> failure;
    RipLog log = startLog(opened, options);
    // Asked before the read, so that each track is told as it is done; a
    // failed lookup leaves the tracks read but not checked.
    std::optional<AccurateRipLookup> database;
    if (options.verify) {
        database = lookUpAccurateRip(log.identity, Interrupt::token());
        if (database->stopped)
            return ExitCode::Interrupted;
        if (!database->results)
            console.error(database->address, database->error);
        log.accurateRip = database->summary();
    }
    for (const RipItem& item : items) {
        RipLog::Track logged;
        const ExitCode result =
            ripOne(console, opened, item, options, database ? &*database : nullptr, logged);
        if (result == ExitCode::Interrupted || Interrupt::requested())
            return ExitCode::Interrupted;
        log.tracks.append(logged);
        mismatch = mismatch || result == ExitCode::Mismatch;
        if (result == ExitCode::Done || result == ExitCode::Mismatch)
            ++done;
        else if (!failure || *failure != result)
            failure = failure ? ExitCode::SomeFailed : result;
    }
    if (!writeRipFiles(console, opened, options, log))
        failure = ExitCode::SomeFailed;
    if (mismatch)
        return ExitCode::Mismatch;
    if (failure)
        return done > 0 ? ExitCode::SomeFailed : *failure;
    if (database && !database->results)
        return database->refusedAddress ? ExitCode::Refused : ExitCode::Network;
    return ExitCode::Done;
}

} // namespace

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
    // The pattern names each track's file; the folder can come with it.
    command->get_option("--out-dir")
        ->description("Write the tracks into this folder")
        ->remove_excludes(command->get_option("-o"));
    command->get_option("-o")->remove_excludes(command->get_option("--out-dir"));
    command->add_flag("--paranoia", options->paranoia,
                      "Read images through full paranoia too, as drives are read");
    command
        ->add_option("--offset", options->offset,
                     "The drive's read offset in samples (default: its setting; 0 for images)")
        ->check(CLI::Range(-44100, 44100));
    command->add_flag("--cue", options->cue, "Write a CUE sheet of the tracks' files beside them");
    command->add_flag("--log", options->log,
                      "Write a log of the rip (drive, TOC, disc IDs, checksums) beside the tracks");
    command->add_flag("--verify", options->verify,
                      "Check each track against the AccurateRip database (setting "
                      "cd/accurateRipUrl, QUELTA_ACCURATERIP_URL or its own address)");
    command->add_flag("-n,--dry-run", options->dryRun, "Print the files that would be written");
}
