/*
 * Drives libburn to write audio tracks to a CD. startBurnLibrary sets the library up once, and
 * scanBurnDrives and burnDriveAt describe drives. BurnRecorder::prepare grabs the drive and
 * refuses any disc that is not blank. It then builds a one-session disc whose tracks pull their
 * samples through TrackSource callbacks behind a fifo, attaches CD-TEXT when there is any, and
 * picks the write type and options, all kept in one shared BurnJob. The returned work starts the
 * write, polls the drive with follow to turn its states into progress reports, and releases the
 * drive at the end.
 */
#include "core/cd/BurnRecorder.h"

#include "core/cd/BurnCdText.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <libburn/libburn.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace burn; // the C++ form of libburn.h puts its API in this namespace

namespace {
// Time between two status polls in follow; a stop request is noticed within about this long.
constexpr auto PollInterval = std::chrono::milliseconds(100);
constexpr int FifoChunks = 1024; // 2.4 MB of audio between the files and the drive

// libburn's own complaints since the last call, worst first as they came.
QString takeBurnMessages() {
    QStringList texts;
    int code = 0;
    int osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    // Each call takes one queued message of SORRY severity or worse, until none is left; the taken
    // messages are gone for any later caller, and the result is empty when libburn had nothing to
    // say.
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &osErrno, severity) > 0)
        texts << QString::fromLocal8Bit(text).trimmed();
    return texts.join(QStringLiteral("; "));
}

// The drained messages are added in parentheses only when there are any, so the reason stays
// unchanged when libburn logged nothing.
QString withMessages(QString reason) {
    const QString messages = takeBurnMessages();
    if (!messages.isEmpty())
        reason += QStringLiteral(" (libburn: %1)").arg(messages);
    return reason;
}

// The name is "vendor product (address)", trimmed so that a blank vendor leaves no leading space;
// the drive counts as a CD writer when it writes either CD-R or CD-RW.
BurnDrive describe(burn_drive_info& info) {
    char address[BURN_DRIVE_ADR_LEN] = "";
    burn_drive_get_adr(&info, address);
    const QString where = QString::fromLocal8Bit(address);
    const QString model =
        (QString::fromLatin1(info.vendor).trimmed() + u' ' + QString::fromLatin1(info.product))
            .trimmed();
    return {where, QStringLiteral("%1 (%2)").arg(model, where),
            info.write_cdr != 0 || info.write_cdrw != 0};
}

// A grabbed drive, released when it goes.
class GrabbedDrive {
  public:
    explicit GrabbedDrive(const QString& address) {
        QByteArray name = QFile::encodeName(address);
        // Any result other than exactly one grabbed drive throws; throwing from the constructor
        // means no destructor runs, so nothing is released here.
        if (burn_drive_scan_and_grab(&infos_, name.data(), 1) != 1)
            throw WriterNotReady(
                withMessages(QStringLiteral("Cannot open the writer \"%1\".").arg(address)));
    }
    ~GrabbedDrive() { release(); }
    GrabbedDrive(const GrabbedDrive&) = delete;
    GrabbedDrive& operator=(const GrabbedDrive&) = delete;

    // Valid only between a successful constructor and release, which sets infos_ to null.
    burn_drive* drive() const { return infos_[0].drive; }
    burn_drive_info& info() const { return infos_[0]; }
    // Read by release, so it must be set before the grab ends; 1 asks burn_drive_release to eject.
    void ejectOnRelease(bool eject) { eject_ = eject ? 1 : 0; }
    // Ends the grab, ejecting when asked; the drive is free for the next write.
    void release() {
        // Guards repeated calls: the work's scope guard and the destructor both call this, and
        // only the first one releases.
        if (!infos_)
            return;
        burn_drive_release(drive(), eject_);
        burn_drive_info_free(infos_);
        infos_ = nullptr;
    }

  private:
    burn_drive_info* infos_ = nullptr;
    int eject_ = 0;
};

// One track's samples as libburn reads them, a sector at a time.
struct TrackSource {
    WriterTrack track;
    std::optional<WriterTrackReader> reader;
    QString error; // why reading stopped early

    // libburn's read callback. It opens the reader on the first call, so no file is opened until
    // the write pulls samples, then reads as many whole frames as fit in `size` bytes and returns
    // the bytes filled. A ComponentError is caught here instead of being thrown through libburn:
    // its reason is kept in `error`, -1 is returned, and follow adds that reason to the failure.
    static int read(burn_source* source, unsigned char* buffer, int size) {
        auto* self = static_cast<TrackSource*>(source->data);
        try {
            if (!self->reader)
                self->reader.emplace(self->track);
            const qint64 frames =
                self->reader->read(reinterpret_cast<char*>(buffer), size / WriterTrack::FrameBytes);
            return static_cast<int>(frames * WriterTrack::FrameBytes);
        } catch (const ComponentError& error) {
            self->error = error.reason();
            return -1;
        }
    }
    // The track's byte length, which libburn takes as the source's size.
    static off_t size(burn_source* source) {
        return static_cast<TrackSource*>(source->data)->track.bytes();
    }
    // Accepts and ignores any new size; the size stays track.bytes().
    static int setSize(burn_source*, off_t) { return 1; }
    static void freeData(burn_source*) {} // the job owns the TrackSource
};

// Everything one write holds in libburn, freed in the right order.
struct BurnJob {
    // The grab is the first thing constructed, so a drive that cannot be grabbed throws before any
    // libburn object exists.
    explicit BurnJob(const QString& address) : grabbed(address) {}
    // The body frees the options, then every source, then the disc. Members are destroyed only
    // afterwards, so the TrackSources that the sources' data points at outlive them, and the drive
    // is released last.
    ~BurnJob() {
        if (options)
            burn_write_opts_free(options);
        for (burn_source* source : sources)
            burn_source_free(source);
        if (disc)
            burn_disc_free(disc);
    }

    GrabbedDrive grabbed;
    std::vector<std::unique_ptr<TrackSource>> tracks;
    // Each plain source and each fifo made on it, so that the destructor frees each one once.
    std::vector<burn_source*> sources;
    burn_disc* disc = nullptr;
    burn_write_opts* options = nullptr;
    // Sum of discSectors over the tracks, compared with the disc's free space in setUpOptions.
    qint64 sectors = 0;

    void addTrack(burn_session* session, const WriterTrack& track) {
        auto owned = std::make_unique<TrackSource>();
        owned->track = track;
        // calloc leaves every field not set below at zero; refcount 1 is the job's own reference,
        // dropped by burn_source_free in the destructor.
        auto* source = static_cast<burn_source*>(std::calloc(1, sizeof(burn_source)));
        source->refcount = 1;
        source->read = &TrackSource::read;
        source->get_size = &TrackSource::size;
        source->set_size = &TrackSource::setSize;
        source->free_data = &TrackSource::freeData;
        source->data = owned.get();
        sources.push_back(source);
        // The fifo buffers FifoChunks sectors ahead of the drive; when it cannot be made, the
        // track reads straight from the plain source.
        burn_source* fifo = burn_fifo_source_new(source, WriterTrack::SectorBytes, FifoChunks, 0);
        if (fifo)
            sources.push_back(fifo);
        burn_track* burnTrack = burn_track_create();
        burn_track_define_data(burnTrack, 0, 0, 1, BURN_AUDIO); // pads the last sector
        burn_track_set_source(burnTrack, fifo ? fifo : source);
        burn_session_add_track(session, burnTrack, BURN_POS_END);
        burn_track_free(burnTrack); // the session keeps its own reference
        sectors += track.discSectors();
        tracks.push_back(std::move(owned));
    }

    // The reasons of every track whose read failed, in track order and joined by spaces; empty
    // when all reads went through.
    QString sourceErrors() const {
        QStringList errors;
        for (const auto& track : tracks)
            if (!track->error.isEmpty())
                errors << track->error;
        return errors.join(u' ');
    }
};

// libburn lists its reasons as "a, b, "; "a, b" reads better.
QString reasonText(const char* reasons) {
    QString text = QString::fromLocal8Bit(reasons).trimmed();
    while (text.endsWith(u','))
        text.chop(1);
    return text;
}

// Only a blank disc passes. An empty drive or any unlisted status throws WriterNotReady; a disc
// that already holds a session, or is full, throws ComponentError.
void requireWritableDisc(burn_drive* drive, const QString& name) {
    switch (burn_disc_get_status(drive)) {
    case BURN_DISC_BLANK:
        return;
    case BURN_DISC_APPENDABLE:
        throw ComponentError(
            QStringLiteral("The disc in %1 already holds a session; audio CD players read only "
                           "the first session, so audio is written only to a blank disc.")
                .arg(name));
    case BURN_DISC_EMPTY:
        throw WriterNotReady(QStringLiteral("There is no disc in %1.").arg(name));
    case BURN_DISC_FULL:
        throw ComponentError(
            QStringLiteral("The disc in %1 is closed or full; insert a blank CD-R or CD-RW.")
                .arg(name));
    default:
        throw WriterNotReady(
            QStringLiteral("%1 cannot write on the disc it holds, or is not ready.").arg(name));
    }
}

// CD-TEXT goes into the lead-in, which only a disc-at-once write writes;
// where the drive or disc cannot write at once, the tracks are written as
// before, without it.
void chooseWriteType(BurnJob& job, bool withText, const QString& name) {
    char reasons[BURN_REASONS_LEN] = "";
    if (withText) {
        burn_write_opts_set_write_type(job.options, BURN_WRITE_SAO, BURN_BLOCK_SAO);
        // Asks libburn whether the preset SAO write can be done; if it returns SAO, that choice
        // stands.
        if (burn_write_opts_auto_write_type(job.options, job.disc, reasons, 1) == BURN_WRITE_SAO)
            return;
        // The refused SAO attempt leaves messages and reasons that do not concern the fallback;
        // both are cleared, so a later failure reports only what the second choice found.
        takeBurnMessages();
        reasons[0] = '\0';
    }
    // Lets libburn pick any write type; BURN_WRITE_NONE means none fits, and the reasons it listed
    // go into the error.
    if (burn_write_opts_auto_write_type(job.options, job.disc, reasons, 0) == BURN_WRITE_NONE)
        throw ComponentError(withMessages(
            QStringLiteral("%1 cannot write these tracks: %2.").arg(name, reasonText(reasons))));
}

void setUpOptions(BurnJob& job, const WriteOptions& options, bool withText, const QString& name) {
    burn_drive* drive = job.grabbed.drive();
    // The speed is set on the drive before the options are made; a factor of 0 or less passes 0.
    burn_drive_set_speed(drive, 0, BurnRecorder::speedKbps(options.speed));
    job.options = burn_write_opts_new(drive);
    burn_write_opts_set_simulate(job.options, options.testMode ? 1 : 0);
    // Multi-session is on unless closeDisc; requireWritableDisc has already ensured the disc is
    // blank.
    burn_write_opts_set_multi(job.options, options.closeDisc ? 0 : 1);
    burn_write_opts_set_underrun_proof(job.options, 1);
    chooseWriteType(job, withText, name);
    // Asked only after the write type is chosen, because the query takes these options. The result
    // is divided by 2048 and compared with job.sectors: 360000 units free and tracks of 359000
    // sectors pass, while 361000 sectors throw.
    const qint64 free = burn_disc_available_space(drive, job.options) / 2048;
    if (job.sectors > free)
        throw ComponentError(
            QStringLiteral("The tracks need %1 sectors; the disc in %2 has %3 left.")
                .arg(job.sectors)
                .arg(name)
                .arg(free));
}

// Follows the write until the drive is idle again, turning libburn's states
// into the writer's reports.
void follow(BurnJob& job, WriteProgress& progress) {
    burn_drive* drive = job.grabbed.drive();
    int track = -1;
    int percent = -1;
    bool fixating = false;
    bool cancelled = false;
    burn_progress state{};
    // The sleep sits in the loop's increment, so the first poll comes at once and every continue
    // also waits PollInterval.
    for (bool begun = false;; std::this_thread::sleep_for(PollInterval)) {
        const burn_drive_status status = burn_drive_get_status(drive, &state);
        // SPAWNING is skipped only while no other status has been seen. The first other status,
        // IDLE included, starts the following, and IDLE ends it.
        if (status == BURN_DRIVE_SPAWNING && !begun)
            continue;
        begun = true;
        if (status == BURN_DRIVE_IDLE)
            break;
        // burn_drive_cancel is called at most once; the loop then keeps polling until the drive is
        // idle, so the drive is not released in the middle of a write.
        if (progress.stopRequested() && !cancelled) {
            burn_drive_cancel(drive);
            cancelled = true;
        }
        // libburn counts tracks from 0, so trackStarted gets track + 1. The percent is reset so
        // that the new track's first value is always reported.
        if (status == BURN_DRIVE_WRITING && state.track != track) {
            track = state.track;
            percent = -1;
            progress.trackStarted(track + 1);
        }
        if (status == BURN_DRIVE_WRITING && state.sectors > 0) {
            // Computed in 64 bits so that sector × 100 cannot overflow. Example: sector 1500 of
            // 20000 gives 7; a value is reported only when it changes, capped at 100.
            const int now = static_cast<int>(qint64{state.sector} * 100 / state.sectors);
            if (now != percent)
                progress.trackPercent(percent = std::min(now, 100));
        }
        // Closing the session and writing the lead-out both count as fixating, which is reported
        // once.
        if ((status == BURN_DRIVE_CLOSING_SESSION || status == BURN_DRIVE_WRITING_LEADOUT) &&
            !fixating) {
            fixating = true;
            progress.fixating();
        }
    }
    // Checked before burn_drive_wrote_well, so a cancelled write is reported as stopped rather
    // than failed.
    if (cancelled)
        throw ComponentError(QStringLiteral("The write was stopped."));
    if (!burn_drive_wrote_well(drive)) {
        // Read failures from the track sources follow "The write failed.", and libburn's own
        // messages come after them in parentheses.
        const QString sources = job.sourceErrors();
        throw ComponentError(withMessages(QStringLiteral("The write failed.") +
                                          (sources.isEmpty() ? QString() : u' ' + sources)));
    }
}
} // namespace

bool startBurnLibrary() {
    // The lambda runs once per process, on the first call. Its result is kept, failure included,
    // so a failed start is never retried.
    static const bool ready = [] {
        if (burn_initialize() != 1)
            return false;
        // Keep complaints for the reports; print nothing on the terminal.
        burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"),
                                 const_cast<char*>("libburn: "));
        return true;
    }();
    return ready;
}

QList<BurnDrive> scanBurnDrives() {
    QList<BurnDrive> drives;
    if (!startBurnLibrary())
        return drives;
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    int done = 0;
    // burn_drive_scan returns 0 while the scan is still running, so it is polled every 10 ms; a
    // negative result gives an empty list.
    while ((done = burn_drive_scan(&infos, &count)) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done < 0)
        return drives;
    for (unsigned int i = 0; i < count; ++i)
        drives.append(describe(infos[i]));
    burn_drive_info_free(infos); // forgets the drives and their locks
    return drives;
}

BurnDrive burnDriveAt(const QString& address) {
    if (!startBurnLibrary())
        throw ComponentError(QStringLiteral("libburn cannot be started."));
    // The drive is grabbed only to describe it and is released when `grabbed` goes out of scope at
    // the return; a drive that cannot be grabbed throws from the grab.
    GrabbedDrive grabbed(address);
    BurnDrive drive = describe(grabbed.info());
    drive.address = address; // libburn gives a pseudo drive's path without its "stdio:"
    return drive;
}

int BurnRecorder::speedKbps(int factor) {
    // Adding 9 before dividing by 10 rounds any tenth up. Example: factor 4 gives (7056 + 9) / 10
    // = 706, which is 705.6 rounded up.
    return factor > 0 ? (factor * 1764 + 9) / 10 : 0;
}

RecorderBackEnd::Work BurnRecorder::prepare(const QList<WriterTrack>& tracks, const CdText& text,
                                            const WriteOptions& options) {
    if (!startBurnLibrary())
        throw ComponentError(QStringLiteral("libburn cannot be started."));
    takeBurnMessages(); // only this write's complaints count
    // The job grabs the drive here so that the disc's status can be asked. If any later step
    // throws, the shared_ptr frees the job and the drive is released again.
    auto job = std::make_shared<BurnJob>(drive_.address);
    requireWritableDisc(job->grabbed.drive(), drive_.name);
    job->disc = burn_disc_create();
    burn_session* session = burn_session_create();
    // The disc has one session, and every track goes into it in list order.
    burn_disc_add_session(job->disc, session, BURN_POS_END);
    for (const WriterTrack& track : tracks)
        job->addTrack(session, track);
    // CD-TEXT is attached only when some field is not empty, and the same flag makes
    // chooseWriteType try SAO first.
    const bool withText = !text.isEmpty();
    if (withText)
        attachCdText(session, text);
    burn_session_free(session); // the disc keeps its own reference
    setUpOptions(*job, options, withText, drive_.name);
    // The work captures the shared job, so the drive stays grabbed and every libburn object lives
    // from prepare until the work has run.
    return [job, eject = options.autoEject](WriteProgress& progress) {
        burn_disc_write(job->options, job->disc); // libburn writes on a thread of its own
        job->grabbed.ejectOnRelease(eject);
        // The end is reported once the drive is free: a write started at once finds it ready.
        const auto release = qScopeGuard([&job] { job->grabbed.release(); });
        follow(*job, progress);
        // An empty reason means success. Failures leave as exceptions from follow, after the guard
        // has released the drive.
        return QString();
    };
}
