/*
 * Adds the `cd burn` and `cd verify` commands. burn accepts every input as tracks before it picks
 * a recorder, then either only reports (dry run) or prepares the recorder's back end and runs it
 * with a BurnProgress. It then records each track and a summary and, with --verify, reads the
 * result back. verify takes the same inputs and compares them with a named drive or image.
 * Component errors become CommandFailure with an exit code, and guarded prints the failure and
 * returns that code.
 */
#include "cli/CdCommandSupport.h"
#include "cli/Interrupt.h"
#include "core/ComponentError.h"
#include "core/cd/ACDWRITE.h"
#include "core/cd/AudioCdWriter.h"
#include "core/cd/BurnRecorder.h"
#include "core/cd/BurnVerification.h"
#include "core/cd/DiscImageRecorder.h"
#include "core/cd/RecorderDevices.h"
#include "core/text/Playlist.h"

namespace {

// One object per command, held in a shared_ptr that CLI11 fills while parsing and that the
// command's callback reads afterwards.
struct BurnOptions {
    std::vector<std::string> files; // the tracks, in disc order
    std::string device;
    std::string imageFolder;
    double capacityMinutes = 80; // of the disc an image stands for
    bool simulate = false;
    int speed = 0;
    bool noClose = false;
    bool eject = false;
    bool verify = false;
    bool dryRun = false;
    std::string album; // the disc's CD-TEXT, instead of the tracks' common tags
    std::string artist;
};

// The write's reports as progress of the track being written.
class BurnProgress : public WriteProgress {
  public:
    // Keeps a reference to the track list, so the list must outlive this object; in burn both are
    // locals and the list is declared first.
    BurnProgress(Console& console, const QList<WriterTrack>& tracks)
        : console_(console), tracks_(tracks) {}

    // Track numbers are 1-based, so track 3 reports the path of tracks_[2].
    void trackStarted(int track) override {
        track_ = track;
        console_.progress(tracks_[track - 1].path, 0, -1);
    }
    void trackPercent(int percent) override {
        console_.progress(tracks_[track_ - 1].path, percent / 100.0, -1);
    }
    // Fixation has no per-track percentage, so the progress line is closed once it begins.
    void fixating() override { console_.endProgress(); }
    bool stopRequested() const override { return Interrupt::requested(); }

  private:
    Console& console_;
    const QList<WriterTrack>& tracks_;
    // Starts at 1, so a percentage reported before any trackStarted is shown against the first
    // track.
    int track_ = 1;
};

// The CD recorder the user named, by its number in `cd drives` or its device.
RecorderDevice namedRecorder(const QString& name) {
    const CdSource source = namedSource(name);
    // A CUE sheet names a source too, but only --image writes an image, so it is refused with a
    // usage exit code before any drive is touched.
    if (source.image)
        throw CommandFailure{
            ExitCode::Usage,
            QStringLiteral("%1 is a disc image; --image FOLDER writes one.").arg(source.name)};
    // Both a lookup failure and a drive that cannot write leave as a device failure carrying the
    // component's reason.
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
    // An image folder skips starting libburn entirely; the listed image recorder gets a
    // DiscImageRecorder whose capacity is in sectors. At 75 sectors per second, 80 minutes gives
    // 80 × 60 × 75 = 360000, minus 150, so 359850.
    if (!options.imageFolder.empty()) {
        const QString folder = QString::fromStdString(options.imageFolder);
        RecorderDevice images = recorderDevices({}, [folder] { return folder; }).first();
        images.backEnd = std::make_shared<DiscImageRecorder>(
            [folder] { return folder; }, qRound64(options.capacityMinutes * 60 * 75) - 150);
        return images;
    }
    // libburn must be running before a named drive is looked up or all drives are scanned.
    if (!startBurnLibrary())
        throw CommandFailure{ExitCode::Device, QStringLiteral("libburn cannot be started.")};
    if (!options.device.empty())
        return namedRecorder(QString::fromStdString(options.device));
    const QList<RecorderDevice> devices = recorderDevices(scanBurnDrives());
    return devices[firstWriter(devices)];
}

// One input as tracks: a playlist's entries in order, or the file itself.
// A playlist that cannot be read, or an entry that is no track, is an error
// that names the playlist and the entry.
QList<WriterTrack> acceptInput(Console& console, const QString& path) {
    // A file that is not a playlist is accepted as a single WAV or MP3 track, and any refusal
    // propagates unchanged.
    if (!Playlist::isPlaylist(path))
        return {acceptWavOrMp3Track(path)};
    QList<WriterTrack> tracks;
    bool refused = false;
    const QStringList entries = Playlist::entries(path);
    // Every entry is tried, so each bad entry is printed with its 1-based number before a single
    // error refuses the whole playlist.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        try {
            tracks.append(acceptWavOrMp3Track(Playlist::entryFile(entries[i], path)));
        } catch (const ComponentError& e) {
            console.error(path, QStringLiteral("Entry %1: %2").arg(i + 1).arg(e.reason()));
            refused = true;
        }
    }
    if (refused)
        throw ComponentError(QStringLiteral("Some of its entries cannot be written."));
    return tracks;
}

// The files of a disc are named one by one, as often as a track is to be on
// it, or listed in a playlist: a folder or a list would say nothing of the
// order or the repeats.
void addTrackFiles(CLI::App* command, std::vector<std::string>& files,
                   const std::string& description) {
    // FILE takes any number of values, so repeating a file puts the same track on the disc more
    // than once.
    command->add_option("FILE", files, description);
}

QList<WriterTrack> acceptTracks(Console& console, const std::vector<std::string>& files) {
    QList<WriterTrack> tracks;
    bool refused = false;
    // Every file is tried, so all refusals are printed before the command gives up, and nothing
    // has reached a recorder by then.
    for (const std::string& file : files) {
        const QString path = QString::fromStdString(file);
        try {
            tracks.append(acceptInput(console, path));
        } catch (const ComponentError& e) {
            console.error(path, e.reason());
            refused = true;
        }
        // The interrupt is checked after each file and wins over refusals already seen.
        if (Interrupt::requested())
            throw CommandFailure{ExitCode::Interrupted, QStringLiteral("Nothing was written.")};
    }
    if (refused)
        throw CommandFailure{ExitCode::BadInput, QStringLiteral("Nothing was written.")};
    // Both an empty argument list and playlists with no entries end here.
    if (tracks.isEmpty())
        throw CommandFailure{ExitCode::BadInput, QStringLiteral("No tracks were given.")};
    if (tracks.size() > AudioCdWriter::MaxTracks)
        throw CommandFailure{
            ExitCode::BadInput,
            QStringLiteral("An audio CD holds at most %1 tracks.").arg(AudioCdWriter::MaxTracks)};
    return tracks;
}

void reportBurn(Console& console, const QList<WriterTrack>& tracks, const QString& written,
                const BurnOptions& options) {
    // One record per track with its 1-based number; "simulated" is true for both --simulate and
    // --dry-run.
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
    // Only an image recorder returns a path; for a drive the summary has no "image" key and no
    // human-readable line.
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
        // A read-back failure becomes a device failure; an interrupt during the read ends with
        // Interrupted whatever results came back.
        results = verifyWrittenTracks(source, image, tracks, Interrupt::token());
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, QStringLiteral("Cannot verify: ") + e.reason()};
    }
    if (Interrupt::requested())
        return ExitCode::Interrupted;
    ExitCode code = ExitCode::Done;
    for (const TrackVerification& result : results) {
        // result.number is 1-based, so track 2 takes the path of tracks[1].
        const QString& path = tracks[result.number - 1].path;
        // An unknown read offset is written as JSON null. The human-readable line adds the offset
        // only when it is non-zero: +6 gives " at read offset +6", while 0 or none adds nothing.
        console.record(
            {{"type", "track"},
             {"path", path},
             {"track", result.number},
             {"verified", result.matches()},
             {"sourceCrc32", hex8(result.sourceCrc)},
             {"writtenCrc32", hex8(result.writtenCrc)},
             {"readOffset", result.readOffset ? QJsonValue(*result.readOffset) : QJsonValue()}},
            QStringLiteral("Track %1 verified: CRC32 %2%3")
                .arg(result.number, 2)
                .arg(hex8(result.writtenCrc),
                     result.readOffset.value_or(0) == 0
                         ? QString()
                         : QString::asprintf(" at read offset %+d", *result.readOffset)));
        // A mismatch is reported but the loop goes on, so every track is checked and the exit code
        // is Mismatch if any differs.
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
    // Tracks are accepted before the recorder is chosen, so bad input fails without starting
    // libburn or touching a drive.
    const QList<WriterTrack> tracks = acceptTracks(console, options.files);
    const RecorderDevice recorder = chooseRecorder(options);
    // A dry run still chooses the recorder, so a wrong --device or an unstartable libburn fails
    // here too.
    if (options.dryRun) {
        console.summary(QStringLiteral("Would write %1 tracks with %2; nothing was written.")
                            .arg(tracks.size())
                            .arg(recorder.name));
        reportBurn(console, tracks, {}, options);
        return ExitCode::Done;
    }
    // Closing the disc is the default, and --no-close turns it off.
    const WriteOptions write{options.simulate, !options.noClose, options.eject, options.speed};
    BurnProgress progress(console, tracks);
    try {
        const CdText text = writerCdText(tracks, QString::fromStdString(options.album),
                                         QString::fromStdString(options.artist));
        // prepare returns a callable that does the writing when given the progress; its result is
        // the image path, or empty for a drive.
        const QString written = recorder.backEnd->prepare(tracks, text, write)(progress);
        console.endProgress();
        reportBurn(console, tracks, written, options);
        if (!options.verify)
            return ExitCode::Done;
        // An empty result means a drive, which is read back at its address; otherwise the written
        // image is read back as an image.
        return written.isEmpty() ? verifyBurn(console, tracks, recorder.address, false)
                                 : verifyBurn(console, tracks, written, true);
    } catch (const ComponentError& e) {
        // The progress line is closed first so the error is not printed into it; a stop the user
        // asked for exits as Interrupted rather than as a device failure.
        console.endProgress();
        if (Interrupt::requested())
            return ExitCode::Interrupted;
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
}

void addBurnCommand(CommandSet& commands, CLI::App* cd) {
    // The shared_ptr is captured by the callback, so the options CLI11 writes during parsing are
    // the ones burn later reads.
    auto options = std::make_shared<BurnOptions>();
    CLI::App* command = commands.addCommand(
        cd, "burn",
        "Write WAV and MP3 files and M3U playlists as the tracks of an audio CD or a CUE/BIN "
        "disc image, with their tags as CD-TEXT",
        [options](Console& console) {
            // The empty path makes failures print without a file name.
            return guarded(console, {}, [&] { return burn(console, *options); });
        });
    addTrackFiles(command, options->files,
                  "44.1 kHz 16-bit stereo WAV files, MP3 files (decoded while written) and M3U "
                  "playlists of them, in disc order");
    auto* device = command->add_option("--device", options->device,
                                       "The CD recorder: its number in `cd drives`, or its device");
    // --image and --device cannot be combined, since an image needs no drive.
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
    // --verify cannot be combined with --simulate, since a test write leaves nothing to read back.
    command
        ->add_flag("--verify", options->verify,
                   "Read the tracks back and compare each with its source (exit 6 on a difference)")
        ->excludes(simulate);
    // The range allows 0 to 52.
    command
        ->add_option("--speed", options->speed, "Write speed as a CD speed factor (x1 = 176 kB/s)")
        ->check(CLI::Range(0, 52));
    command->add_option("--album", options->album,
                        "The disc's CD-TEXT title (default: the album all tracks' tags name)");
    command->add_option("--artist", options->artist,
                        "The disc's CD-TEXT performer (default: the artist all tracks' tags name)");
    command->add_flag("--no-close", options->noClose, "Leave the disc open (no fixation)");
    command->add_flag("--eject", options->eject, "Eject the disc when done");
    command->add_flag("-n,--dry-run", options->dryRun,
                      "Check the files and print what would be written");
}

void addVerifyCommand(CommandSet& commands, CLI::App* cd) {
    auto source = std::make_shared<std::string>();
    auto files = std::make_shared<std::vector<std::string>>();
    // The same shared-state pattern as burn: the DRIVE value and the file list live in shared_ptrs
    // captured by the callback.
    CLI::App* command = commands.addCommand(
        cd, "verify", "Compare a disc's or an image's tracks with the files written to it",
        [source, files](Console& console) {
            const QString name = QString::fromStdString(*source);
            return guarded(console, name, [&] {
                // Files are accepted before the disc is opened, so bad input fails without
                // touching the drive.
                const QList<WriterTrack> tracks = acceptTracks(console, *files);
                const OpenDisc opened = openDisc(name);
                return verifyBurn(console, tracks, opened.source.source, opened.source.image);
            });
        });
    command->add_option("DRIVE", *source, "A drive's number or device, or a CUE sheet")->required();
    addTrackFiles(command, *files, "The WAV and MP3 files and playlists written, in disc order");
}

} // namespace

// Registers burn before verify under the given cd command.
void addBurnCommands(CommandSet& commands, CLI::App* cd) {
    addBurnCommand(commands, cd);
    addVerifyCommand(commands, cd);
}
