#include "core/cd/CdioDisc.h"

#include "core/ComponentError.h"
#include "core/cd/CueSheet.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <cstring>
#include <filesystem>
#include <mutex>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

namespace {

// Sectors are handed on a second of sound at a time.
constexpr int RunSectors = 75;

// Paranoia allocates its blocks of samples afresh for each read and frees them
// again. Under glibc's defaults the freed memory went back to the kernel and
// came back zeroed, a page fault a page, for the next read: half the time of a
// read from an image. Blocks up to 32 MiB now come from the heap, which keeps
// up to 128 MiB of freed memory (either setting alone stops glibc's own
// tuning of the other). It holds for the process from the first such read on.
void keepFreedMemoryForParanoia() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
    });
#endif
}

// libcdio logs through one process-wide handler; each thread keeps the lines
// of its own current operation, to explain a failure.
thread_local QStringList logLines;

// libcdio says why it refuses a sheet at INFO level.
void collectLog(cdio_log_level_t level, const char* message) {
    if (level >= CDIO_LOG_INFO)
        logLines << QString::fromLocal8Bit(message).trimmed();
}

// `reason`, followed by what libcdio logged about it.
ComponentError failure(const QString& reason) {
    if (logLines.isEmpty())
        return ComponentError(reason);
    return ComponentError(reason + QStringLiteral(" (") + logLines.join(QStringLiteral("; ")) +
                          QStringLiteral(")"));
}

// The paranoia callback carries no pointer of ours: the count of the current
// read's sectors that stayed wrong after every retry is the thread's own.
thread_local int unrecoverableSectors = 0;

void paranoiaReport(long, paranoia_cb_mode_t mode) {
    if (mode == PARANOIA_CB_SKIP)
        ++unrecoverableSectors;
}

bool sameFile(const QString& a, const QString& b) {
    std::error_code missing;
    return std::filesystem::equivalent(QFileInfo(a).filesystemFilePath(),
                                       QFileInfo(b).filesystemFilePath(), missing);
}

// The gap between an Enhanced CD's audio session and its data session.
constexpr int SessionGap = 11400;

} // namespace

int tocTrackEnd(const QList<TocEntry>& toc, int index, int lastSession) {
    const int next = toc[index + 1].start;
    if (lastSession <= 100 || !toc[index].audio)
        return next;
    // The last data track that follows an audio track starts the data session.
    for (qsizetype data = toc.size() - 2; data > 0; --data) {
        if (toc[data].audio || !toc[data - 1].audio)
            continue;
        const int audioEnd = lastSession - SessionGap;
        if (data == index + 1 && audioEnd > toc[index].start && audioEnd < next)
            return audioEnd;
        break;
    }
    return next;
}

bool startLibcdio() {
    static std::once_flag started;
    std::call_once(started, [] {
        cdio_log_set_handler(collectLog);
        cdio_loglevel_default = CDIO_LOG_INFO; // lines below it never reach the handler
        cdio_init();
    });
    return cdio_have_driver(DRIVER_BINCUE);
}

QList<CdDriveInfo> machineCdDrives() {
    startLibcdio();
    QList<CdDriveInfo> drives;
    char** devices = cdio_get_devices(DRIVER_DEVICE); // NULL, not empty, without a drive
    for (char** device = devices; device && *device; ++device) {
        const QString path = QString::fromLocal8Bit(*device);
        QString name = path;
        if (CdIo_t* drive = cdio_open(*device, DRIVER_DEVICE)) {
            cdio_hwinfo_t info{};
            if (cdio_get_hwinfo(drive, &info))
                name = QStringLiteral("%1 %2 (%3)")
                           .arg(QString::fromLatin1(info.psz_vendor).trimmed(),
                                QString::fromLatin1(info.psz_model).trimmed(), path);
            cdio_destroy(drive);
        }
        drives.append({path, name});
    }
    cdio_free_device_list(devices);
    return drives;
}

struct CdioDisc::Handles {
    CdIo_t* cdio = nullptr;
    ~Handles() {
        if (cdio)
            cdio_destroy(cdio);
    }
};

CdioDisc::CdioDisc(const QString& source, bool image)
    : source_(source), handles_(std::make_unique<Handles>()) {
    startLibcdio();
    logLines.clear();
    if (image)
        sheet_ = std::make_unique<CueSheet>(source);
    const QString opened = image ? sheet_->libcdioSheet() : source;
    handles_->cdio =
        cdio_open(QFile::encodeName(opened).constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!handles_->cdio && !image)
        throw failure(QStringLiteral("Cannot open the drive %1.").arg(source));
    if (!handles_->cdio) { // libcdio's reasons name the copy of the sheet it was given
        QString reason =
            failure(QStringLiteral("\"%1\" is not a disc image that can be read.").arg(source))
                .reason();
        throw ComponentError(reason.replace(opened, source));
    }
}

CdioDisc::~CdioDisc() = default;

int CdioDisc::trackCount() const {
    const track_t count = cdio_get_num_tracks(handles_->cdio);
    return count == CDIO_INVALID_TRACK ? 0 : count;
}

CdioDisc::Track CdioDisc::audioTrack(int position) const {
    logLines.clear();
    if (position < 1 || position > trackCount())
        throw ComponentError(QStringLiteral("The disc has no track %1.").arg(position));
    const track_t number = cdio_get_first_track_num(handles_->cdio) + position - 1;
    if (cdio_get_track_format(handles_->cdio, number) != TRACK_FORMAT_AUDIO)
        throw ComponentError(QStringLiteral("Track %1 is a data track, not audio.").arg(position));
    const QList<TocEntry> toc = tableOfContents();
    const int first = toc[position - 1].start;
    const Track track{position, first, tocTrackEnd(toc, position - 1, lastSession()) - first};
    if (sheet_)
        checkFitsImage(track);
    else if (first == CDIO_INVALID_LSN || toc[position].start == CDIO_INVALID_LSN ||
             track.sectors < 1)
        throw failure(
            QStringLiteral("The table of contents of track %1 cannot be read.").arg(position));
    return track;
}

QList<CdioDisc::TocTrack> CdioDisc::tracks() const {
    logLines.clear();
    const QList<TocEntry> toc = tableOfContents();
    const int session = lastSession();
    QList<TocTrack> tracks;
    for (int index = 0; index + 1 < toc.size(); ++index) {
        const int end = tocTrackEnd(toc, index, session);
        if (toc[index].start == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN ||
            end <= toc[index].start)
            throw failure(
                QStringLiteral("The table of contents of track %1 cannot be read.").arg(index + 1));
        tracks.append({index + 1, toc[index].start, end - toc[index].start, toc[index].audio});
    }
    return tracks;
}

int CdioDisc::leadOut() const {
    return cdio_get_track_lsn(handles_->cdio, CDIO_CDROM_LEADOUT_TRACK);
}

CdioDisc::CdText CdioDisc::cdText() const {
    CdText text;
    cdtext_t* cdtext = cdio_get_cdtext(handles_->cdio);
    if (!cdtext)
        return text;
    const auto field = [cdtext](cdtext_field_t kind, track_t track) {
        const char* value = cdtext_get_const(cdtext, kind, track);
        return value ? QString::fromUtf8(value) : QString();
    };
    text.title = field(CDTEXT_FIELD_TITLE, 0);
    text.performer = field(CDTEXT_FIELD_PERFORMER, 0);
    const track_t first = cdio_get_first_track_num(handles_->cdio);
    for (int position = 0; position < trackCount(); ++position) {
        text.trackTitles.append(field(CDTEXT_FIELD_TITLE, track_t(first + position)));
        text.trackPerformers.append(field(CDTEXT_FIELD_PERFORMER, track_t(first + position)));
    }
    return text;
}

// The tracks, then the lead-out.
QList<TocEntry> CdioDisc::tableOfContents() const {
    QList<TocEntry> toc;
    const track_t first = cdio_get_first_track_num(handles_->cdio);
    for (int position = 0; position < trackCount(); ++position)
        toc.append({cdio_get_track_lsn(handles_->cdio, track_t(first + position)),
                    cdio_get_track_format(handles_->cdio, track_t(first + position)) ==
                        TRACK_FORMAT_AUDIO});
    toc.append({cdio_get_track_lsn(handles_->cdio, CDIO_CDROM_LEADOUT_TRACK), false});
    return toc;
}

// A disc image holds one session; a drive that cannot tell is taken to hold one too.
int CdioDisc::lastSession() const {
    lsn_t start = 0;
    if (sheet_ || cdio_get_last_session(handles_->cdio, &start) != DRIVER_OP_SUCCESS)
        return 0;
    return start;
}

// libcdio takes an image's lead-out from the size of its BIN and does not
// check the sheet against it: a track past the end of a short BIN comes out
// with no sectors or fewer than it has.
void CdioDisc::checkFitsImage(const Track& track) const {
    const QString bin = sheet_->binPath();
    const qint64 binBytes = QFileInfo(bin).size();
    const qint64 endBytes = (qint64{track.first} + track.sectors) * SectorBytes;
    const bool endsImage = endBytes / SectorBytes == binBytes / SectorBytes;
    if (track.first < 0 || track.sectors < 1 || endBytes > binBytes ||
        (endsImage && binBytes % SectorBytes != 0))
        throw ComponentError(QStringLiteral("Track %1 does not fit the disc image: \"%2\" is "
                                            "shorter than its CUE sheet says, or cut short.")
                                 .arg(track.number)
                                 .arg(bin));
}

void CdioDisc::readTrack(const Track& track, bool verify, const std::stop_token& stop,
                         const Take& take) const {
    logLines.clear();
    if (verify)
        readVerified(track, stop, take);
    else
        readPlainly(track, stop, take);
}

// A MOTOROLA image's samples are turned little-endian, as a drive gives them.
void CdioDisc::handOver(char* samples, int sectors, const Take& take) const {
    if (sheet_ && sheet_->bigEndian()) {
        const qsizetype bytes = qsizetype{sectors} * SectorBytes;
        for (qsizetype i = 0; i + 1 < bytes; i += 2)
            std::swap(samples[i], samples[i + 1]);
    }
    take(samples, sectors);
}

void CdioDisc::readPlainly(const Track& track, const std::stop_token& stop,
                           const Take& take) const {
    std::vector<char> samples(std::size_t{RunSectors} * SectorBytes);
    for (int done = 0; done < track.sectors && !stop.stop_requested();) {
        const int run = std::min(RunSectors, track.sectors - done);
        if (cdio_read_audio_sectors(handles_->cdio, samples.data(), track.first + done,
                                    static_cast<uint32_t>(run)) != DRIVER_OP_SUCCESS)
            throw failure(
                QStringLiteral("Cannot read sector %1 of track %2.").arg(done).arg(track.number));
        done += run;
        handOver(samples.data(), run, take);
    }
}

// On a scratched disc paranoia can spend minutes on one sector's re-reads, so
// the stop is looked at before each sector.
void CdioDisc::readVerified(const Track& track, const std::stop_token& stop,
                            const Take& take) const {
    char* messages = nullptr;
    cdrom_drive_t* drive =
        cdio_cddap_identify_cdio(handles_->cdio, CDDA_MESSAGE_FORGETIT, &messages);
    cdio_cddap_free_messages(messages);
    if (!drive)
        throw failure(QStringLiteral("%1 does not hold an audio CD.").arg(source_));
    const std::unique_ptr<cdrom_drive_t, decltype(&cdio_cddap_close_no_free_cdio)> driveOwner(
        drive, &cdio_cddap_close_no_free_cdio);
    if (cdio_cddap_open(drive) != 0)
        throw failure(QStringLiteral("%1 does not hold an audio CD.").arg(source_));
    // Audio sectors come little-endian from every drive and image; a guess from
    // the samples can take noise for the other byte order.
    drive->bigendianp = 0;
    const std::unique_ptr<cdrom_paranoia_t, decltype(&cdio_paranoia_free)> paranoia(
        cdio_paranoia_init(drive), &cdio_paranoia_free);
    cdio_paranoia_modeset(paranoia.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    keepFreedMemoryForParanoia();
    cdio_paranoia_seek(paranoia.get(), track.first, SEEK_SET);
    unrecoverableSectors = 0;
    std::vector<char> run(std::size_t{RunSectors} * SectorBytes);
    for (int done = 0; done < track.sectors;) {
        const int count = std::min(RunSectors, track.sectors - done);
        for (int sector = 0; sector < count; ++sector, ++done) {
            if (stop.stop_requested())
                return;
            const int16_t* samples = cdio_paranoia_read_limited(paranoia.get(), paranoiaReport, 20);
            if (!samples || unrecoverableSectors > 0)
                throw failure(QStringLiteral("Sector %1 of track %2 could not be read exactly, "
                                             "even after 20 tries.")
                                  .arg(done)
                                  .arg(track.number));
            std::memcpy(run.data() + std::size_t(sector) * SectorBytes, samples, SectorBytes);
        }
        handOver(run.data(), count, take);
    }
}

bool CdioDisc::isImageFile(const QString& file) const {
    return sheet_ && (sameFile(file, source_) || sameFile(file, sheet_->binPath()));
}
