#include "cli/CommandSet.h"
#include "cli/Interrupt.h"
#include "cli/ItemRunner.h"
#include "core/ComponentError.h"
#include "core/cd/ACDWRITE.h"
#include "core/cd/AudioCdWriter.h"
#include "core/cd/BurnRecorder.h"
#include "core/cd/BurnVerification.h"
#include "core/cd/CdSources.h"
#include "core/cd/CdioDisc.h"
#include "core/cd/DiscIdentity.h"
#include "core/cd/DiscImageRecorder.h"
#include "core/cd/RecorderDevices.h"
#include "core/cd/RipLog.h"
#include "core/cd/RippedCueSheet.h"
#include "core/cd/TrackFileNames.h"
#include "core/cd/TrackRip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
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

// The drive or image the user named; naming none that exists is bad input.
CdSource namedSource(const QString& name) {
    try {
        startLibcdio();
        return findCdSource(listCdSources(), name);
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::BadInput, e.reason()};
    }
}

OpenDisc openDisc(const QString& name) {
    const CdSource source = namedSource(name);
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

QString hex8(quint32 value) {
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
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

// ---- cd id

ExitCode showIdentity(Console& console, const QString& name) {
    const OpenDisc opened = openDisc(name);
    tableOfContents(*opened.disc); // a drive without a disc fails here, as a disc failure
    DiscIdentity identity;
    try {
        identity = identifyDisc(discTocOf(*opened.disc));
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
    console.record({{"type", "disc"},
                    {"path", opened.source.source},
                    {"tracks", identity.trackCount},
                    {"musicBrainz", identity.musicBrainz},
                    {"freedb", identity.freedb},
                    {"accurateRip1", hex8(identity.accurateRip1)},
                    {"accurateRip2", hex8(identity.accurateRip2)},
                    {"accurateRipPath", identity.accurateRipPath()},
                    {"submissionUrl", identity.submissionUrl}},
                   QStringLiteral("MusicBrainz disc ID  %1\nFreeDB ID            %2\n"
                                  "AccurateRip IDs      %3 %4\nAccurateRip entry    %5\n"
                                  "Submit at            %6")
                       .arg(identity.musicBrainz, identity.freedb, hex8(identity.accurateRip1),
                            hex8(identity.accurateRip2), identity.accurateRipPath(),
                            identity.submissionUrl));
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
    std::optional<int> offset; // else the drive's setting; images 0
    bool paranoia = false;     // images too; drives always
    bool cue = false;
    bool log = false;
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
    if (options.cue || options.log) {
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

// Reads one track; returns the failure's exit code, Done when written.
ExitCode ripOne(Console& console, const OpenDisc& opened, const RipItem& item,
                const RipOptions& options, RipLog::Track& logged) {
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
        console.record({{"type", "track"},
                        {"path", path},
                        {"track", item.number},
                        {"file", item.output},
                        {"sectors", track.sectors},
                        {"crc32", hex8(sums->crc32())},
                        {"accurateRipV1", hex8(sums->accurateRipV1())},
                        {"accurateRipV2", hex8(sums->accurateRipV2())}},
                       QStringLiteral("Track %1 -> %2  CRC32 %3  AccurateRip v1 %4 v2 %5")
                           .arg(item.number, 2)
                           .arg(item.output, hex8(sums->crc32()), hex8(sums->accurateRipV1()),
                                hex8(sums->accurateRipV2())));
        return ExitCode::Done;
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
    std::optional<ExitCode> failure;
    RipLog log = startLog(opened, options);
    for (const RipItem& item : items) {
        RipLog::Track logged;
        const ExitCode result = ripOne(console, opened, item, options, logged);
        if (result == ExitCode::Interrupted || Interrupt::requested())
            return ExitCode::Interrupted;
        log.tracks.append(logged);
        if (result == ExitCode::Done)
            ++done;
        else if (!failure || *failure != result)
            failure = failure ? ExitCode::SomeFailed : result;
    }
    if (!writeRipFiles(console, opened, options, log))
        failure = ExitCode::SomeFailed;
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
    command->add_flag("-n,--dry-run", options->dryRun, "Print the files that would be written");
}

// ---- cd burn

struct BurnOptions {
    InputOptions inputs;
    std::string device;
    std::string imageFolder;
    double capacityMinutes = 80; // of the disc an image stands for
    bool simulate = false;
    int speed = 0;
    bool noClose = false;
    bool eject = false;
    bool verify = false;
    bool dryRun = false;
};

// The write's reports as progress of the track being written.
class BurnProgress : public WriteProgress {
  public:
    BurnProgress(Console& console, const QList<WriterTrack>& tracks)
        : console_(console), tracks_(tracks) {}

    void trackStarted(int track) override {
        track_ = track;
        console_.progress(tracks_[track - 1].path, 0, -1);
    }
    void trackPercent(int percent) override {
        console_.progress(tracks_[track_ - 1].path, percent / 100.0, -1);
    }
    void fixating() override { console_.endProgress(); }
    bool stopRequested() const override { return Interrupt::requested(); }

  private:
    Console& console_;
    const QList<WriterTrack>& tracks_;
    int track_ = 1;
};

// The CD recorder the user named, by its number in `cd drives` or its device.
RecorderDevice namedRecorder(const QString& name) {
    const CdSource source = namedSource(name);
    if (source.image)
        throw CommandFailure{
            ExitCode::Usage,
            QStringLiteral("%1 is a disc image; --image FOLDER writes one.").arg(source.name)};
    try {
        const RecorderDevice recorder = recorderDevices({burnDriveAt(source.source)}).first();
        if (recorder.type == ACDWRITE::CannotWrite)
            throw ComponentError(QStringLiteral("%1 cannot write CDs.").arg(recorder.name));
        return recorder;
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
}

// --image, --device, or as the window chooses: the first CD recorder, else
// the disc-image recorder.
RecorderDevice chooseRecorder(const BurnOptions& options) {
    if (!options.imageFolder.empty()) {
        const QString folder = QString::fromStdString(options.imageFolder);
        RecorderDevice images = recorderDevices({}, [folder] { return folder; }).first();
        images.backEnd = std::make_shared<DiscImageRecorder>(
            [folder] { return folder; }, qRound64(options.capacityMinutes * 60 * 75) - 150);
        return images;
    }
    if (!startBurnLibrary())
        throw CommandFailure{ExitCode::Device, QStringLiteral("libburn cannot be started.")};
    if (!options.device.empty())
        return namedRecorder(QString::fromStdString(options.device));
    const QList<RecorderDevice> devices = recorderDevices(scanBurnDrives());
    return devices[firstWriter(devices)];
}

QList<WriterTrack> acceptTracks(Console& console, const InputOptions& inputs) {
    QList<WriterTrack> tracks;
    bool refused = false;
    for (const std::string& file : inputs.files) {
        const QString path = QString::fromStdString(file);
        try {
            tracks.append(acceptWriterTrack(path));
        } catch (const ComponentError& e) {
            console.error(path, e.reason());
            refused = true;
        }
    }
    if (refused)
        throw CommandFailure{ExitCode::BadInput, QStringLiteral("Nothing was written.")};
    if (tracks.size() > AudioCdWriter::MaxTracks)
        throw CommandFailure{
            ExitCode::BadInput,
            QStringLiteral("An audio CD holds at most %1 tracks.").arg(AudioCdWriter::MaxTracks)};
    return tracks;
}

void reportBurn(Console& console, const QList<WriterTrack>& tracks, const QString& written,
                const BurnOptions& options) {
    for (int i = 0; i < tracks.size(); ++i)
        console.record({{"type", "track"},
                        {"path", tracks[i].path},
                        {"track", i + 1},
                        {"sectors", tracks[i].discSectors()},
                        {"simulated", options.simulate || options.dryRun}},
                       QStringLiteral("Track %1 <- %2").arg(i + 1, 2).arg(tracks[i].path));
    QJsonObject summary{{"type", "summary"},
                        {"tracks", int(tracks.size())},
                        {"simulated", options.simulate || options.dryRun}};
    if (!written.isEmpty())
        summary.insert("image", written);
    console.record(summary,
                   written.isEmpty() ? QString() : QStringLiteral("Disc image: ") + written);
}

// Reads back what was written and compares each track with its source.
ExitCode verifyBurn(Console& console, const QList<WriterTrack>& tracks, const QString& source,
                    bool image) {
    QList<TrackVerification> results;
    try {
        results = verifyWrittenTracks(source, image, tracks, Interrupt::token());
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, QStringLiteral("Cannot verify: ") + e.reason()};
    }
    if (Interrupt::requested())
        return ExitCode::Interrupted;
    ExitCode code = ExitCode::Done;
    for (const TrackVerification& result : results) {
        const QString& path = tracks[result.number - 1].path;
        console.record({{"type", "track"},
                        {"path", path},
                        {"track", result.number},
                        {"verified", result.matches()},
                        {"sourceCrc32", hex8(result.sourceCrc)},
                        {"writtenCrc32", hex8(result.writtenCrc)}},
                       QStringLiteral("Track %1 verified: CRC32 %2")
                           .arg(result.number, 2)
                           .arg(hex8(result.writtenCrc)));
        if (!result.matches()) {
            console.error(path, QStringLiteral("Track %1 as written differs from its source "
                                               "(CRC32 %2, the source's %3).")
                                    .arg(result.number)
                                    .arg(hex8(result.writtenCrc), hex8(result.sourceCrc)));
            code = ExitCode::Mismatch;
        }
    }
    return code;
}

ExitCode burn(Console& console, const BurnOptions& options) {
    const QList<WriterTrack> tracks = acceptTracks(console, options.inputs);
    const RecorderDevice recorder = chooseRecorder(options);
    if (options.dryRun) {
        console.summary(QStringLiteral("Would write %1 tracks with %2; nothing was written.")
                            .arg(tracks.size())
                            .arg(recorder.name));
        reportBurn(console, tracks, {}, options);
        return ExitCode::Done;
    }
    const WriteOptions write{options.simulate, !options.noClose, options.eject, options.speed};
    BurnProgress progress(console, tracks);
    try {
        const QString written = recorder.backEnd->prepare(tracks, write)(progress);
        console.endProgress();
        reportBurn(console, tracks, written, options);
        if (!options.verify)
            return ExitCode::Done;
        return written.isEmpty() ? verifyBurn(console, tracks, recorder.address, false)
                                 : verifyBurn(console, tracks, written, true);
    } catch (const ComponentError& e) {
        console.endProgress();
        if (Interrupt::requested())
            return ExitCode::Interrupted;
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
}

void addBurnCommand(CommandSet& commands, CLI::App* cd) {
    auto options = std::make_shared<BurnOptions>();
    CLI::App* command = commands.addCommand(
        cd, "burn", "Write WAV files as the tracks of an audio CD or a CUE/BIN disc image",
        [options](Console& console) {
            return guarded(console, {}, [&] { return burn(console, *options); });
        });
    addInputOptions(command, options->inputs, "44.1 kHz 16-bit stereo WAV files, in disc order");
    auto* device = command->add_option("--device", options->device,
                                       "The CD recorder: its number in `cd drives`, or its device");
    command
        ->add_option("--image", options->imageFolder,
                     "Write a CUE/BIN disc image into this folder instead")
        ->excludes(device);
    command
        ->add_option("--capacity", options->capacityMinutes,
                     "Minutes the disc an image stands for holds (default 80)")
        ->check(CLI::Range(1.0, 99.0));
    auto* simulate =
        command->add_flag("--simulate", options->simulate,
                          "Go through every step but write nothing (the recorder's test mode)");
    command
        ->add_flag("--verify", options->verify,
                   "Read the tracks back and compare each with its source (exit 6 on a difference)")
        ->excludes(simulate);
    command
        ->add_option("--speed", options->speed, "Write speed as a CD speed factor (x1 = 176 kB/s)")
        ->check(CLI::Range(0, 52));
    command->add_flag("--no-close", options->noClose, "Leave the disc open (no fixation)");
    command->add_flag("--eject", options->eject, "Eject the disc when done");
    command->add_flag("-n,--dry-run", options->dryRun,
                      "Check the files and print what would be written");
}

// ---- cd verify

void addVerifyCommand(CommandSet& commands, CLI::App* cd) {
    auto source = std::make_shared<std::string>();
    auto inputs = std::make_shared<InputOptions>();
    CLI::App* command = commands.addCommand(
        cd, "verify", "Compare a disc's or an image's tracks with the WAV files written to it",
        [source, inputs](Console& console) {
            const QString name = QString::fromStdString(*source);
            return guarded(console, name, [&] {
                const QList<WriterTrack> tracks = acceptTracks(console, *inputs);
                const OpenDisc opened = openDisc(name);
                return verifyBurn(console, tracks, opened.source.source, opened.source.image);
            });
        });
    command->add_option("DRIVE", *source, "A drive's number or device, or a CUE sheet")->required();
    addInputOptions(command, *inputs, "The WAV files written, in disc order");
}

// ---- cd check-log

ItemOutcome checkLog(const Item& item) {
    QFile file(item.path);
    if (!file.open(QIODevice::ReadOnly))
        return ItemOutcome::failed(ExitCode::BadInput, file.errorString());
    switch (checkRipLog(file.readAll())) {
    case RipLogCheck::Intact:
        return ItemOutcome::done({{"type", "file"}, {"intact", true}},
                                 item.path + QStringLiteral(": intact"));
    case RipLogCheck::Edited:
        return ItemOutcome::failed(ExitCode::Mismatch,
                                   QStringLiteral("The log was changed after it was written."));
    case RipLogCheck::NoChecksum:
        break;
    }
    return ItemOutcome::failed(ExitCode::BadInput,
                               QStringLiteral("No rip log: it ends with no log checksum."));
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

    auto idSource = std::make_shared<std::string>();
    commands
        .addCommand(cd, "id",
                    "Show the disc IDs of a disc or a CUE/BIN image (MusicBrainz, "
                    "FreeDB, AccurateRip)",
                    [idSource](Console& console) {
                        const QString name = QString::fromStdString(*idSource);
                        return guarded(console, name, [&] { return showIdentity(console, name); });
                    })
        ->add_option("DRIVE", *idSource, "A drive's number or device, or a CUE sheet")
        ->required();

    addRipCommand(commands, cd);
    addBurnCommand(commands, cd);
    addVerifyCommand(commands, cd);

    auto logs = std::make_shared<InputOptions>();
    addInputOptions(
        commands.addCommand(cd, "check-log", "Tell whether rip logs are as they were written",
                            [logs](Console& console) {
                                return ItemRunner(console).run(
                                    *logs, [](const Item& item, const ItemRunner::Progress&) {
                                        return checkLog(item);
                                    });
                            }),
        *logs, "Rip logs");
}
