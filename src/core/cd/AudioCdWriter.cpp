/*
 * Implements ACDWRITE with libburn drives listed on a scanner thread and each write run on its own
 * worker thread. The scanner hands its list back through a queued call, so devices_ is only
 * changed on the owner's thread. writeTracks checks its preconditions at once, then gives the
 * worker copies of the tracks and options. Every report from the worker goes through deliver,
 * which stamps it with the run's number and drops it if a newer run has started. writing_ is
 * cleared only inside those delivered completion reports.
 */
#include "core/cd/AudioCdWriter.h"

// The running write's reports, queued to the writer's thread.
class AudioCdWriter::Reports : public WriteProgress {
  public:
    // Forwards the back end's progress callbacks to signals; stopRequested lets the back end see a
    // stop requested on the worker's jthread.
    Reports(AudioCdWriter& writer, quint64 id, std::stop_token stop)
        : writer_(writer), id_(id), stop_(std::move(stop)) {}

    void trackStarted(int track) override {
        writer_.deliver(id_, [w = &writer_, track] { emit w->trackStarted(track); });
    }
    void trackPercent(int percent) override {
        writer_.deliver(id_, [w = &writer_, percent] { emit w->trackPercent(percent); });
    }
    void fixating() override {
        writer_.deliver(id_, [w = &writer_] { emit w->fixating(); });
    }
    bool stopRequested() const override { return stop_.stop_requested(); }

  private:
    AudioCdWriter& writer_;
    quint64 id_;
    std::stop_token stop_;
};

AudioCdWriter::AudioCdWriter(QStringList extraDrives, QObject* parent)
    : ACDWRITE(parent), extraDrives_(std::move(extraDrives)) {}

AudioCdWriter::~AudioCdWriter() = default;

int AudioCdWriter::initAspi() {
    if (!startBurnLibrary())
        return 1;
    // The scan runs at most once: a second call while listing, or after listing, only returns 0.
    if (!listed_ && !listing_)
        startListing();
    return 0;
}

// libburn's scan waits for every drive to answer; it runs on a worker.
void AudioCdWriter::startListing() {
    listing_ = true;
    // The thread works on its own copy of extraDrives_, so it never reads members while the owner
    // thread runs.
    scanner_ = std::jthread([this, extraDrives = extraDrives_] {
        QList<BurnDrive> drives = scanBurnDrives();
        for (const QString& address : extraDrives) {
            try {
                drives.append(burnDriveAt(address));
            } catch (const ComponentError&) {
                // a drive that cannot be opened is not offered
            }
        }
        // The result is applied on the owner's thread, where devices_ is read.
        QMetaObject::invokeMethod(
            this, [this, drives] { listDevices(drives); }, Qt::QueuedConnection);
    });
}

void AudioCdWriter::listDevices(const QList<BurnDrive>& drives) {
    devices_ = recorderDevices(drives);
    listing_ = false;
    listed_ = true;
    emit devicesListed();
}

QString AudioCdWriter::deviceName(int index) const {
    return index >= 0 && index < devices_.size() ? devices_[index].name : QString();
}

QString AudioCdWriter::deviceNote(int index) const {
    return index >= 0 && index < devices_.size() ? devices_[index].note : QString();
}

void AudioCdWriter::selectDevice(int index) {
    // An out-of-range index clears the choice, which writerType then reports as CannotWrite.
    current_ = index >= 0 && index < devices_.size() ? index : -1;
}

int AudioCdWriter::writerType() const {
    return current_ >= 0 ? devices_[current_].type : CannotWrite;
}

void AudioCdWriter::setWriterType(int type) {
    if (current_ >= 0)
        devices_[current_].type = type;
}

int AudioCdWriter::addTrack(const QString& path, bool) {
    try {
        // The limit is checked before acceptWriterTrack, so the 100th file is refused without
        // being examined.
        if (tracks_.size() >= MaxTracks)
            throw ComponentError(
                QStringLiteral("An audio CD holds at most %1 tracks.").arg(MaxTracks));
        tracks_.append(acceptWriterTrack(path));
        return 0;
    } catch (const ComponentError& error) {
        emit errorText(1, error.reason());
        return 1;
    }
}

void AudioCdWriter::checkWrite() const {
    if (writing_)
        throw ComponentError(QStringLiteral("A write is running already."));
    if (current_ < 0)
        throw ComponentError(QStringLiteral("No writer is chosen."));
    // Only types 1 to 99 are writable; 0 (CannotWrite) and anything above 99 are refused.
    if (writerType() <= CannotWrite || writerType() > 99)
        throw ComponentError(QStringLiteral("%1 cannot write CDs; choose another writer.")
                                 .arg(deviceName(current_)));
    if (tracks_.isEmpty())
        throw ComponentError(QStringLiteral("There are no tracks to write."));
}

int AudioCdWriter::writeTracks() {
    try {
        checkWrite();
    } catch (const ComponentError& error) {
        emit errorText(2, error.reason());
        emit writeFailed(2);
        return 1;
    }
    writing_ = true;
    // Assigning an empty jthread requests a stop on the old one and joins it; that thread has
    // already sent its last report.
    worker_ = {}; // the previous run has ended; join its thread
    // A new number makes deliver drop any report from earlier runs that is still queued.
    const quint64 id = ++currentRun_;
    worker_ = std::jthread([this, id, backEnd = devices_[current_].backEnd, tracks = tracks_,
                            options = options_](std::stop_token stop) {
        run(std::move(stop), id, *backEnd, tracks, options);
    });
    return 0;
}

// Grabbing a drive and looking at its disc can take seconds, so the checks
// that need the writer run here too.
void AudioCdWriter::run(std::stop_token stop, quint64 id, RecorderBackEnd& backEnd,
                        const QList<WriterTrack>& tracks, const WriteOptions& options) {
    Reports reports(*this, id, std::move(stop));
    try {
        // prepare does the slow checks that need the drive, then the returned callable performs
        // the write.
        const QString written = backEnd.prepare(tracks, writerCdText(tracks), options)(reports);
        deliver(id, [this, simulated = options.testMode, written] {
            writing_ = false;
            emit writeCompleted(simulated, written);
        });
    } catch (const WriterNotReady& error) {
        deliver(id, [this, reason = error.reason()] {
            writing_ = false;
            emit notReady(reason);
            emit writeFailed(3);
        });
    } catch (const std::exception& error) {
        const auto* component = dynamic_cast<const ComponentError*>(&error);
        const QString reason =
            component ? component->reason() : QString::fromLocal8Bit(error.what());
        deliver(id, [this, reason] {
            writing_ = false;
            emit errorDetail(3, reason);
            emit writeFailed(3);
        });
    }
}

void AudioCdWriter::deliver(quint64 id, std::function<void()> report) {
    QMetaObject::invokeMethod(
        this,
        [this, id, report = std::move(report)] {
            // Checked on the owner's thread, where currentRun_ changes, so a stale run's report is
            // dropped.
            if (id == currentRun_)
                report();
        },
        Qt::QueuedConnection);
}
