/*
 * Serves the ACD interface from libcdio. `initAspi` builds the list of sources, and the public
 * drive numbers 1 to `driveCount()` map to `drives_` indices 0 and up; `selectDrive` stores the
 * chosen index in `current_`. Tracks are counted on the caller's thread or on `counter_`. A rip
 * runs `read` on `worker_` with its own copy of the source. Every report reaches the owner's
 * thread through `post`. `reading_` is set by `ripTrack` and cleared only in the queued final
 * report, so a second rip is refused until the previous `ripDone` has been delivered.
 */
#include "core/cd/CdioReader.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/cd/CdioDisc.h"
#include "core/cd/TrackRip.h"

#include <QElapsedTimer>
#include <optional>

namespace {
// A progress report wakes the window's thread; its bar needs no more.
constexpr int ProgressIntervalMs = 100;
} // namespace

CdioReader::CdioReader(ImageReading imageReading, QObject* parent)
    : ACD(parent), imageReading_(imageReading) {}

CdioReader::~CdioReader() = default;

int CdioReader::initAspi() {
    if (!startLibcdio())
        return 1;
    // Paths added during the run are passed in so that a new scan lists them again. The selection
    // is reset because the indices may no longer point at the same sources.
    drives_ = listCdSources(addedImages_);
    current_ = -1;
    return 0;
}

int CdioReader::driveCount() const {
    return static_cast<int>(drives_.size());
}

QString CdioReader::driveName(int drive) const {
    // Drive numbers count from 1; any number out of range gives an empty name.
    return drive >= 1 && drive <= drives_.size() ? drives_[drive - 1].name : QString();
}

void CdioReader::selectDrive(int drive) {
    current_ = drive >= 1 && drive <= drives_.size() ? drive - 1 : -1;
}

int CdioReader::trackCount() {
    if (current_ < 0)
        return 0;
    const CdSource& drive = drives_[current_];
    // Opens the disc again on every call, on the calling thread; a ComponentError is not caught
    // here and reaches the caller.
    return CdioDisc(drive.source, drive.image).trackCount();
}

void CdioReader::countTracks() {
    // The source is copied before the thread starts, so the worker never reads `drives_`, which
    // `initAspi` or `addDiscImage` may change meanwhile.
    const std::optional<CdSource> drive =
        current_ >= 0 ? std::optional(drives_[current_]) : std::nullopt;
    // Assigning to a joinable jthread requests a stop and joins it first, so a call made while a
    // count still runs waits for that count to end.
    counter_ = std::jthread([this, drive] {
        int count = 0;
        QString failure;
        try {
            count = drive ? CdioDisc(drive->source, drive->image).trackCount() : 0;
        } catch (const ComponentError& error) {
            failure = error.reason();
        }
        post([this, count, failure] { emit tracksCounted(count, failure); });
    });
}

void CdioReader::addDiscImage(const QString& cuePath) {
    requireRegularFile(cuePath);
    // Each path is kept once, however often it is added.
    if (!addedImages_.contains(cuePath))
        addedImages_.append(cuePath);
    addImageSource(drives_, cuePath);
}

int CdioReader::ripTrack(int track, const QString& path) {
    if (reading_)
        return refuse(QStringLiteral("Another track is being read; wait for its end."));
    if (current_ < 0)
        return refuse(QStringLiteral("No drive is chosen."));
    if (path.isEmpty())
        return refuse(QStringLiteral("No WAV file was given to write the track to."));
    // Set on the caller's thread before the worker exists; only the queued report at the end of
    // `read` clears it.
    reading_ = true;
    // The source, track and path are captured by value, so the worker never touches `drives_`.
    worker_ = std::jthread([this, drive = drives_[current_], track, path](std::stop_token stop) {
        read(stop, drive, track, path);
    });
    return 0;
}

// A refused read ends at once, without touching a read that runs.
int CdioReader::refuse(const QString& reason) {
    // Reported through the queue like a finished read, so the caller sees `ripDone` after
    // `ripTrack` has returned 1.
    post([this, reason] { emit ripDone(reason); });
    return 1;
}

void CdioReader::cancelRip() {
    if (reading_)
        worker_.request_stop();
}

void CdioReader::read(const std::stop_token& stop, const CdSource& drive, int track,
                      const QString& path) {
    QString failure;
    try {
        const CdioDisc disc(drive.source, drive.image);
        const CdioDisc::Track sectors = disc.audioTrack(track);
        // A drive's disc is always read through paranoia; an image only when constructed with
        // `ImageReading::Verified`.
        const bool verify = !drive.image || imageReading_ == ImageReading::Verified;
        int reported = -1;
        QElapsedTimer sinceReport;
        // Reports at most every 100 ms and only on a change; the first report goes out at once
        // because the timer is not yet started. For example, 10000 of 20000 sectors gives 500. The
        // value is capped at 999.
        const auto progress = [&](int done) {
            // 1000 is kept for the file that carries the target's name.
            const int thousandths =
                static_cast<int>(std::min<qint64>(999, qint64{done} * 1000 / sectors.sectors));
            if (thousandths == reported ||
                (sinceReport.isValid() && sinceReport.elapsed() < ProgressIntervalMs))
                return;
            reported = thousandths;
            sinceReport.start();
            post([this, thousandths] { emit ripProgress(thousandths); });
        };
        // 1000 is posted only when `ripTrackToWav` returns true; `ripDone` follows in either case.
        if (ripTrackToWav(disc, sectors, path, 0, verify, stop, progress))
            post([this] { emit ripProgress(1000); });
    } catch (const ComponentError& error) {
        failure = error.reason();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    // `reading_` is cleared just before `ripDone` is emitted, so a handler of `ripDone` can start
    // the next rip.
    post([this, failure] {
        reading_ = false;
        emit ripDone(failure);
    });
}

void CdioReader::post(std::function<void()> report) {
    // Runs `report` later, from the event loop of this object's thread, whichever thread calls
    // `post`.
    QMetaObject::invokeMethod(this, std::move(report), Qt::QueuedConnection);
}
