/*
 * Implements `cd rip`: it opens the named disc or image, settles the track names from CD-TEXT, a
 * MusicBrainz release and the command line, plans one output file per chosen track, and then reads
 * each track into a WAV or through an MP3 encoding pipeline. The AccurateRip database is looked up
 * once before reading, so each track's verdict is printed as that track ends. Every track's
 * outcome goes into a RipLog that startLog begins; after the loop, encode failures are folded in
 * and the optional CUE sheet and log are written beside the tracks. rip then reduces the collected
 * outcomes to one exit code, in which a mismatch outranks other failures. The options are parsed
 * into one RipOptions, which the command's callback shares.
 */
#include "cli/CdCommandSupport.h"
#include "cli/Interrupt.h"
#include "cli/ItemRunner.h"
#include "core/ComponentError.h"
#include "core/audio/LameEncoder.h"
#include "core/cd/AccurateRipDatabase.h"
#include "core/cd/DiscIdentity.h"
#include "core/cd/DiscMetadata.h"
#include "core/cd/Mp3RipPipeline.h"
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
    // Parts are taken in order and duplicates are dropped, so "3-5,4,1" gives 3, 4, 5, 1.
    QList<int> numbers;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        bool firstOk = false;
        bool lastOk = false;
        const int first = ends.first().toInt(&firstOk);
        // A single number is a range of one: "4" gives first = last = 4.
        const int last = ends.size() == 2 ? ends.last().toInt(&lastOk) : first;
        // Bad syntax is a usage error: an empty part, "1-2-3", "a" or a backwards range such as
        // "5-3".
        if (!firstOk || ends.size() > 2 || (ends.size() == 2 && !lastOk) || first > last)
            throw CommandFailure{
                ExitCode::Usage,
                QStringLiteral("--tracks takes numbers and ranges such as 1,3-5; \"%1\" is not "
                               "one.")
                    .arg(part)};
        // Well-formed numbers outside the disc are bad input instead; trackCount is the whole TOC,
        // data tracks included, so a data track can be requested here.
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

// Every value the rip's options set, filled by CLI11 during parsing and read once rip runs.
struct RipOptions {
    std::string tracks;
    OutputOptions outputs;
    std::optional<int> offset; // else the drive's setting; images 0
    bool paranoia = false;     // images too; drives always
    bool cue = false;
    bool log = false;
    bool verify = false; // against the AccurateRip database
    bool dryRun = false;
    std::string to = "wav";
    int kbps = LameEncoder::DefaultBitRate;
    std::string album;
    std::string artist;
    std::string titles; // a file of one title a line
    std::string metadata = "cd-text";
    std::optional<int> release; // of the MusicBrainz releases, from 1
};

// What the tracks are called and where that came from.
struct DiscNames {
    DiscMetadata metadata;
    // Each source that supplied something to the names, in the order taken, later joined into the
    // log's namesFrom line.
    QStringList from;
};

// The release of MusicBrainz's for the disc that --release chooses, over
// `names`; without one, says what names the rip instead.
void takeMusicBrainzRelease(Console& console, const OpenDisc& opened, const RipOptions& options,
                            DiscNames& names) {
    const DiscReleases found = lookUpReleases(opened);
    // CLI11 checks --release as positive, so chosen is at least 1; without the option, the first
    // listed release names the rip.
    const int chosen = options.release.value_or(1);
    // Finding no release is not a failure: the rip goes on with what it already has, and the
    // message says whether that is CD-TEXT or bare track numbers.
    if (found.releases.isEmpty()) {
        recordNoRelease(console, opened, found.discId,
                        names.from.isEmpty()
                            ? QStringLiteral("; the tracks go by their numbers.")
                            : QStringLiteral("; the names come from the CD-TEXT."));
        return;
    }
    // A number past the end of the list is bad input, e.g. --release 3 when two releases are
    // listed.
    if (chosen > found.releases.size())
        throw CommandFailure{ExitCode::BadInput,
                             QStringLiteral("MusicBrainz lists %1 releases for disc ID %2; "
                                            "--release asks for number %3.")
                                 .arg(found.releases.size())
                                 .arg(found.discId)
                                 .arg(chosen)};
    names.metadata.takeFrom(found.releases[chosen - 1].metadata);
    names.from.append(QStringLiteral("MusicBrainz release ") + found.releases[chosen - 1].id);
}

// The disc's CD-TEXT, then the chosen MusicBrainz release over it, then the
// user's own words over both.
DiscNames discNames(Console& console, const OpenDisc& opened, const RipOptions& options) {
    DiscNames names{DiscMetadata::fromCdText(opened.disc->cdText()), {}};
    // CD-TEXT counts as a source only if it gave something, judged by comparing against an empty
    // DiscMetadata.
    if (names.metadata != DiscMetadata{})
        names.from.append(QStringLiteral("CD-TEXT"));
    if (options.metadata == "musicbrainz")
        takeMusicBrainzRelease(console, opened, options, names);
    DiscMetadata given{
        QString::fromStdString(options.album), QString::fromStdString(options.artist), {}, {}};
    try {
        // A titles file that cannot be read is bad input, reported with the reason readTitleLines
        // gives.
        if (!options.titles.empty())
            given.titles = readTitleLines(QString::fromStdString(options.titles));
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::BadInput, e.reason()};
    }
    // "the command line" is listed only when --album, --artist or the titles file gave something.
    if (given != DiscMetadata{})
        names.from.append(QStringLiteral("the command line"));
    names.metadata.takeFrom(given);
    return names;
}

// The disc's name in file names: its album title, else the image's name.
QString discName(const OpenDisc& opened, const DiscMetadata& metadata) {
    if (!metadata.album.isEmpty())
        return metadata.album;
    // completeBaseName drops only the last suffix, so "Live.2.cue" gives "Live.2"; a drive without
    // an album title gives "CD".
    return opened.source.image ? QFileInfo(opened.source.source).completeBaseName()
                               : QStringLiteral("CD");
}

// One track of a rip: what to read and where it goes.
struct RipItem {
    int number;
    QString output;
    SongTags tags;
};

QList<RipItem> planRip(const OpenDisc& opened, const RipOptions& options,
                       const DiscMetadata& metadata) {
    const QList<CdioDisc::TocTrack> toc = tableOfContents(*opened.disc);
    QList<int> numbers;
    // Without --tracks only the audio tracks are read; an explicit list is taken as given.
    if (options.tracks.empty()) {
        for (const CdioDisc::TocTrack& track : toc)
            if (track.audio)
                numbers.append(track.number);
    } else {
        numbers = parseTrackList(QString::fromStdString(options.tracks), int(toc.size()));
    }
    // The default pattern ends in the --to value, so --to mp3 names files ending in .mp3.
    const QString pattern =
        options.outputs.output.empty()
            ? QStringLiteral("{disc} - {track:02}.") + QString::fromStdString(options.to)
            : QString::fromStdString(options.outputs.output);
    // An empty --out-dir gives a QDir of the current directory, so the names stay relative to it.
    const QDir folder(QString::fromStdString(options.outputs.outDir));
    QList<RipItem> items;
    QSet<QString> names;
    for (int number : numbers) {
        const TrackNameFields fields{discName(opened, metadata), number, metadata.title(number),
                                     metadata.performer(number)};
        try {
            // A pattern that trackFileName cannot fill comes from the user's -o, so it is reported
            // as a usage error.
            items.append(
                {number, folder.filePath(trackFileName(pattern, fields)), metadata.tags(number)});
        } catch (const ComponentError& e) {
            throw CommandFailure{ExitCode::Usage, e.reason()};
        }
        // Collecting the full paths shows when a pattern without {track} gives several tracks one
        // file.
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
    // An explicit --offset wins even for images; the CLI check keeps it within ±44100 samples.
    if (options.offset)
        return *options.offset;
    if (opened.source.image)
        return 0;
    // A drive without a stored setting is read at offset 0.
    return QSettings().value(QStringLiteral("cd/readOffset/") + opened.source.name, 0).toInt();
}

RipLog startLog(const OpenDisc& opened, const RipOptions& options, const DiscNames& names) {
    RipLog log;
    log.album = names.metadata.album;
    log.artist = names.metadata.artist;
    log.namesFrom = names.from.join(QStringLiteral(", "));
    log.program = QStringLiteral("Quelta Pro ") + QCoreApplication::applicationVersion();
    log.drive = QStringLiteral("%1 (%2)").arg(opened.source.name, opened.source.source);
    // This follows the same rule that ripOne uses for its verify flag, so the log reports the mode
    // the tracks were read in.
    log.paranoia = options.paranoia || !opened.source.image;
    log.offset = readOffset(opened, options);
    // The TOC and disc identity are worked out only when something needs them: the CUE sheet, the
    // log, or --verify, whose database lookup in rip takes log.identity.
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
    // Skip counts as success without writing, so an existing sheet or log leaves the rip's result
    // untouched.
    if (QFileInfo::exists(path) && onExist != OutputOptions::OnExist::Overwrite) {
        if (onExist == OutputOptions::OnExist::Skip)
            return true;
        console.error(path, QStringLiteral("It exists; --on-exist overwrite replaces it."));
        return false;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        console.record({{"type", "file"}, {"path", path}}, QStringLiteral("Wrote ") + path);
        return true;
    }
    console.error(path, QStringLiteral("Cannot write it: ") + file.errorString());
    return false;
}

// The CUE sheet and the log beside the tracks, named after the disc.
bool writeRipFiles(Console& console, const OpenDisc& opened, const RipOptions& options,
                   const DiscMetadata& metadata, const RipLog& log) {
    // Nothing is written for an empty plan or when neither --cue nor --log was given.
    if (log.tracks.isEmpty() || (!options.cue && !options.log))
        return true;
    QString folder = QString::fromStdString(options.outputs.outDir);
    // Without --out-dir, the files go beside the first track that got a file, passing over tracks
    // logged without one; if none was written, the current directory is used.
    for (const RipLog::Track& track : log.tracks)
        if (folder.isEmpty() && !track.file.isEmpty())
            folder = QFileInfo(track.file).path();
    const QString base = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                             .filePath(trackNameField(discName(opened, metadata)));
    // Without this check, ripping an image into its own folder under the same name would replace
    // the sheet being read.
    if (opened.disc->isImageFile(base + QStringLiteral(".cue"))) {
        console.error(base + QStringLiteral(".cue"),
                      QStringLiteral("It is the sheet of the disc image being read; choose "
                                     "another folder with --out-dir."));
        return false;
    }
    bool written = true;
    if (options.cue) {
        QList<RippedTrackFile> files;
        // Only tracks that were written are listed in the sheet.
        for (const RipLog::Track& track : log.tracks)
            if (!track.file.isEmpty())
                files.append({track.number, track.file});
        written =
            writeWhole(console, base + QStringLiteral(".cue"),
                       rippedCueSheet(base + QStringLiteral(".cue"), files, metadata.cdText()),
                       options.outputs.onExist);
    }
    // writeWhole comes first in the && so the log is still written after the sheet failed, and a
    // failure of either makes the result false.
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

// Reads one track into its WAV; its checksums, or nothing when interrupted.
std::optional<TrackChecksums> ripToWav(const CdioDisc& disc, const CdioDisc::Track& track,
                                       const RipItem& item, int offset, bool verify,
                                       const std::function<void(int sectorsDone)>& progress) {
    // The sums start from trackChecksums for this track and are passed to ripTrackToWav by
    // pointer, so the read can update them.
    TrackChecksums sums = trackChecksums(disc, track);
    // A false return from the read becomes nullopt, which ripOne reports as Interrupted.
    if (!ripTrackToWav(disc, track, item.output, offset, verify, Interrupt::token(), progress,
                       item.tags, &sums))
        return std::nullopt;
    return sums;
}

// Reads one track, into its WAV or on to `mp3`'s encoder, and checks it
// against `database` when given; returns the failure's exit code, Mismatch
// when the database knows other sums, Done when read.
ExitCode ripOne(Console& console, const OpenDisc& opened, const RipItem& item,
                const RipOptions& options, Mp3RipPipeline* mp3, const AccurateRipLookup* database,
                RipLog::Track& logged) {
    // The log entry is set before anything can fail, so a skipped, refused, interrupted or failed
    // track is still logged as "not written" unless a later step sets more.
    logged = {item.number, {}, 0, 0, 0, QStringLiteral("not written"), item.tags.title};
    const OutputOptions::OnExist onExist = options.outputs.onExist;
    const QString& path = opened.source.source;
    // An existing file is handled before the drive is read: Skip counts as done; otherwise the
    // track fails with SomeFailed and nothing is read.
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
        // Remaining time is elapsed × (1 − fraction) / fraction, so a quarter done after 10 s
        // leaves 30 s; below 1% done, −1 is passed instead of an estimate.
        const auto progress = [&](int done) {
            const double fraction = double(done) / track.sectors;
            const double elapsed = clock.elapsed() / 1000.0;
            console.progress(item.output, fraction,
                             fraction > 0.01 ? elapsed * (1 - fraction) / fraction : -1);
        };
        const int offset = readOffset(opened, options);
        // Drives are always read with verification; images are read that way only with --paranoia.
        const bool verify = options.paranoia || !opened.source.image;
        const std::optional<TrackChecksums> sums =
            mp3 ? mp3->rip(*opened.disc, track, item.output, item.tags, offset, verify, progress)
                : ripToWav(*opened.disc, track, item, offset, verify, progress);
        // Progress is ended before any record or error is printed, both here and in the failure
        // handler below.
        console.endProgress();
        if (!sums)
            return ExitCode::Interrupted;
        // A track that was read is logged as "not verified" until a verdict replaces that below.
        logged = {item.number,           item.output,           sums->crc32(),
                  sums->accurateRipV1(), sums->accurateRipV2(), QStringLiteral("not verified"),
                  item.tags.title};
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
        // Without a database the verdict stays default-constructed, and nothing about AccurateRip
        // goes into the record or the line.
        if (database) {
            verdict = database->verdict(item.number, sums->accurateRipV1(), sums->accurateRipV2());
            logged.result = verdict.text();
            record.insert("accurateRip", accurateRipJson(verdict));
            line += QStringLiteral(": ") + verdict.text();
        }
        console.record(record, line);
        // A mismatch still counts as read in rip; it only changes the final exit code.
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

// The encoder of a rip to MP3, its temporary WAVs beside the first track's
// file; it reports each MP3 as it is written.
std::unique_ptr<Mp3RipPipeline> mp3Pipeline(Console& console, const RipOptions& options,
                                            const QList<RipItem>& items) {
    // Returning no pipeline makes ripOne write WAVs directly.
    if (options.to != "mp3" || items.isEmpty())
        return nullptr;
    // The report holds console by reference, so the pipeline must not outlive the Console; in rip
    // it is local to the call.
    const auto report = [&console](const Mp3RipPipeline::Encoded& encoded) {
        if (encoded.failure.isEmpty())
            console.record({{"type", "file"}, {"path", encoded.mp3}, {"track", encoded.track}},
                           QStringLiteral("Wrote ") + encoded.mp3);
        else
            console.error(encoded.mp3,
                          QStringLiteral("Track %1: %2").arg(encoded.track).arg(encoded.failure));
    };
    try {
        // The temporary WAVs go in the first track's folder, made absolute; a pipeline that cannot
        // be set up is bad input.
        return std::make_unique<Mp3RipPipeline>(QFileInfo(items.first().output).absolutePath(),
                                                options.kbps, Interrupt::token(), report);
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::BadInput, e.reason()};
    }
}

// Takes the encodes that failed into the log; how many did.
int takeEncodeFailures(Mp3RipPipeline& mp3, RipLog& log) {
    int failed = 0;
    // finish() runs only after every track has been handed over; its failures match log entries by
    // track number, so a failed encode of track 4 marks logged track 4 "failed: …".
    for (const Mp3RipPipeline::Encoded& encoded : mp3.finish()) {
        if (encoded.failure.isEmpty())
            continue;
        ++failed;
        for (RipLog::Track& track : log.tracks)
            if (track.number == encoded.track)
                track.result = QStringLiteral("failed: ") + encoded.failure;
    }
    return failed;
}

ExitCode rip(Console& console, const QString& name, const RipOptions& options) {
    // This is checked before the disc is opened, so the usage error needs no drive access.
    if (options.cue && options.to == "mp3")
        throw CommandFailure{ExitCode::Usage,
                             QStringLiteral("--cue lists WAV files; it cannot go with --to mp3.")};
    const OpenDisc opened = openDisc(name);
    const DiscNames names = discNames(console, opened, options);
    const QList<RipItem> items = planRip(opened, options, names.metadata);
    // A dry run stops after planning: nothing is read, logged, looked up on AccurateRip or
    // written, though MusicBrainz may still be asked for names.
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
    // startLog must come before the lookup, which takes log.identity.
    RipLog log = startLog(opened, options, names);
    // Asked before the read, so that each track is told as it is done; a
    // failed lookup leaves the tracks read but not checked.
    std::optional<AccurateRipLookup> database;
    if (options.verify) {
        database = lookUpAccurateRip(log.identity, Interrupt::token());
        // A stopped lookup ends the rip before any track is read.
        if (database->stopped)
            return ExitCode::Interrupted;
        // A lookup without results is reported, but the rip continues; it sets the exit code only
        // if nothing else failed.
        if (!database->results)
            console.error(database->address, database->error);
        log.accurateRip = database->summary();
    }
    const std::unique_ptr<Mp3RipPipeline> mp3 = mp3Pipeline(console, options, items);
    for (const RipItem& item : items) {
        RipLog::Track logged;
        const ExitCode result = ripOne(console, opened, item, options, mp3.get(),
                                       database ? &*database : nullptr, logged);
        // Checking Interrupt::requested too stops the loop even when the track itself finished
        // before the interrupt was seen.
        if (result == ExitCode::Interrupted || Interrupt::requested())
            return ExitCode::Interrupted;
        log.tracks.append(logged);
        mismatch = mismatch || result == ExitCode::Mismatch;
        // Skipped tracks return Done and so count as done too.
        if (result == ExitCode::Done || result == ExitCode::Mismatch)
            ++done;
        else if (!failure || *failure != result)
            failure = failure ? ExitCode::SomeFailed : result;
    }
    // Encodes that failed no longer count as done, and they always make the result at least
    // SomeFailed.
    if (const int failed = mp3 ? takeEncodeFailures(*mp3, log) : 0) {
        done -= failed;
        failure = ExitCode::SomeFailed;
    }
    if (Interrupt::requested())
        return ExitCode::Interrupted;
    // The sheet and log are written even when some tracks failed, so the log records those
    // failures.
    if (!writeRipFiles(console, opened, options, names.metadata, log))
        failure = ExitCode::SomeFailed;
    // Exit codes rank as follows: mismatch first, then track failures, then a failed AccurateRip
    // lookup, then Done.
    if (mismatch)
        return ExitCode::Mismatch;
    // With something read, the code is SomeFailed; when every track failed with one code, that
    // code is returned, e.g. a single track failing with Device gives Device.
    if (failure)
        return done > 0 ? ExitCode::SomeFailed : *failure;
    if (database && !database->results)
        return database->refusedAddress ? ExitCode::Refused : ExitCode::Network;
    return ExitCode::Done;
}

} // namespace

void addRipCommand(CommandSet& commands, CLI::App* cd) {
    auto source = std::make_shared<std::string>();
    // CLI11 fills this shared RipOptions during parsing, and the callback reads it when the
    // command runs.
    auto options = std::make_shared<RipOptions>();
    CLI::App* command = commands.addCommand(
        cd, "rip", "Read audio tracks of a disc or a CUE/BIN image into WAV or MP3 files",
        [source, options](Console& console) {
            const QString name = QString::fromStdString(*source);
            return guarded(console, name, [&] { return rip(console, name, *options); });
        });
    command->add_option("DRIVE", *source, "A drive's number or device, or a CUE sheet")->required();
    command->add_option("--tracks", options->tracks,
                        "The tracks to read, such as 1,3-5 (default: every audio track)");
    addOutputOptions(command, options->outputs);
    // -o comes from addOutputOptions; its help here lists the fields the pattern takes.
    command->get_option("-o")
        ->description("The name of each track's file; fields {disc}, {track}, {track:02}, "
                      "{title}, {performer}")
        ->default_str("{disc} - {track:02}.wav, or .mp3 with --to mp3");
    // The pattern names each track's file; the folder can come with it.
    command->get_option("--out-dir")
        ->description("Write the tracks into this folder")
        ->remove_excludes(command->get_option("-o"));
    // The exclusion is removed both ways, so -o and --out-dir can be given together: the pattern
    // names the file, and the folder holds it.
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
    command
        ->add_option("--to", options->to,
                     "wav, or mp3: each track encoded (CBR) while the next is read")
        ->check(CLI::IsMember({"wav", "mp3"}))
        ->capture_default_str();
    // The bit rate reaches only the MP3 pipeline; a WAV rip ignores it.
    command->add_option("-b,--bitrate", options->kbps, "MP3 bit rate in kbit/s (default 128)")
        ->check(CLI::IsMember(LameEncoder::BitRates));
    command->add_option("--album", options->album,
                        "The album's title, over CD-TEXT and MusicBrainz");
    command->add_option("--artist", options->artist,
                        "The album's artist, over CD-TEXT and MusicBrainz");
    command->add_option("--titles", options->titles,
                        "A text file of track titles, one a line from track 1, over CD-TEXT and "
                        "MusicBrainz");
    CLI::Option* metadata =
        command
            ->add_option("--metadata", options->metadata,
                         "Where names come from: cd-text, or musicbrainz (looked up by disc ID, "
                         "CD-TEXT where it has none)")
            ->check(CLI::IsMember({"cd-text", "musicbrainz"}))
            ->capture_default_str();
    // needs() accepts --release only when --metadata is also given on the command line, although
    // only the musicbrainz value uses it.
    command
        ->add_option("--release", options->release,
                     "Which of MusicBrainz's releases for the disc names it (default 1)")
        ->check(CLI::PositiveNumber)
        ->needs(metadata);
}
