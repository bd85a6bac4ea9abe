#include "core/cd/CdioDisc.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

// Sectors are handed on a second of sound at a time.
constexpr int RunSectors = 75;

// libcdio logs through one process-wide handler; each thread keeps the lines
// of its own current operation, to explain a failure.
thread_local QStringList logLines;

void collectLog(cdio_log_level_t level, const char* message) {
    if (level >= CDIO_LOG_WARN)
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

// The BIN that libcdio reads for a CUE sheet: the sheet's name with "cue"
// turned into "bin" in the same case.
QString binOf(const QString& cue) {
    if (cue.endsWith(QLatin1String(".cue")))
        return cue.chopped(3) + QStringLiteral("bin");
    if (cue.endsWith(QLatin1String(".CUE")))
        return cue.chopped(3) + QStringLiteral("BIN");
    throw ComponentError(
        QStringLiteral("\"%1\" is not a CUE sheet: its name does not end in .cue.").arg(cue));
}

// libcdio reads every track from the one BIN named after the sheet, whatever
// the sheet says; a sheet with several files would be read wrongly.
void requireOneFile(const QString& cue) {
    QFile sheet(cue);
    if (!sheet.open(QIODevice::ReadOnly))
        throw ComponentError(
            QStringLiteral("Cannot read \"%1\": %2").arg(cue, sheet.errorString()));
    int files = 0;
    while (!sheet.atEnd())
        if (sheet.readLine().trimmed().toUpper().startsWith("FILE "))
            ++files;
    if (files > 1)
        throw ComponentError(QStringLiteral("\"%1\" names %2 files; only disc images with one "
                                            "BIN file can be read.")
                                 .arg(cue)
                                 .arg(files));
}

bool sameFile(const QString& a, const QString& b) {
    std::error_code missing;
    return std::filesystem::equivalent(QFileInfo(a).filesystemFilePath(),
                                       QFileInfo(b).filesystemFilePath(), missing);
}

} // namespace

bool startLibcdio() {
    static std::once_flag started;
    std::call_once(started, [] {
        cdio_log_set_handler(collectLog);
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
    if (image) {
        bin_ = binOf(source);
        requireRegularFile(source);
        requireOneFile(source);
        requireRegularFile(bin_);
    }
    handles_->cdio =
        cdio_open(QFile::encodeName(source).constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!handles_->cdio)
        throw failure(
            image ? QStringLiteral("\"%1\" is not a disc image that can be read.").arg(source)
                  : QStringLiteral("Cannot open the drive %1.").arg(source));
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
    const lsn_t first = cdio_get_track_lsn(handles_->cdio, number);
    // The next track's start, or the lead-out's after the last track.
    const track_t next = position == trackCount() ? track_t(CDIO_CDROM_LEADOUT_TRACK) : number + 1;
    const lsn_t end = cdio_get_track_lsn(handles_->cdio, next);
    const Track track{position, first, end - first};
    if (!bin_.isEmpty())
        checkFitsImage(track);
    else if (first == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN || track.sectors < 1)
        throw failure(
            QStringLiteral("The table of contents of track %1 cannot be read.").arg(position));
    return track;
}

// libcdio takes an image's lead-out from the size of its BIN and does not
// check the sheet against it: a track past the end of a short BIN comes out
// with no sectors or fewer than it has.
void CdioDisc::checkFitsImage(const Track& track) const {
    const qint64 binBytes = QFileInfo(bin_).size();
    const qint64 endBytes = (qint64{track.first} + track.sectors) * SectorBytes;
    const bool endsImage = endBytes / SectorBytes == binBytes / SectorBytes;
    if (track.first < 0 || track.sectors < 1 || endBytes > binBytes ||
        (endsImage && binBytes % SectorBytes != 0))
        throw ComponentError(QStringLiteral("Track %1 does not fit the disc image: \"%2\" is "
                                            "shorter than its CUE sheet says, or cut short.")
                                 .arg(track.number)
                                 .arg(bin_));
}

void CdioDisc::readTrack(const Track& track, bool verify, const Take& take) const {
    logLines.clear();
    if (verify)
        readVerified(track, take);
    else
        readPlainly(track, take);
}

void CdioDisc::readPlainly(const Track& track, const Take& take) const {
    std::vector<char> samples(std::size_t{RunSectors} * SectorBytes);
    for (int done = 0; done < track.sectors;) {
        const int run = std::min(RunSectors, track.sectors - done);
        if (cdio_read_audio_sectors(handles_->cdio, samples.data(), track.first + done,
                                    static_cast<uint32_t>(run)) != DRIVER_OP_SUCCESS)
            throw failure(
                QStringLiteral("Cannot read sector %1 of track %2.").arg(done).arg(track.number));
        done += run;
        if (!take(samples.data(), run))
            return;
    }
}

void CdioDisc::readVerified(const Track& track, const Take& take) const {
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
    cdio_paranoia_seek(paranoia.get(), track.first, SEEK_SET);
    unrecoverableSectors = 0;
    std::vector<char> run(std::size_t{RunSectors} * SectorBytes);
    for (int done = 0; done < track.sectors;) {
        const int count = std::min(RunSectors, track.sectors - done);
        for (int sector = 0; sector < count; ++sector, ++done) {
            const int16_t* samples = cdio_paranoia_read_limited(paranoia.get(), paranoiaReport, 20);
            if (!samples || unrecoverableSectors > 0)
                throw failure(QStringLiteral("Sector %1 of track %2 could not be read exactly, "
                                             "even after 20 tries.")
                                  .arg(done)
                                  .arg(track.number));
            std::memcpy(run.data() + std::size_t(sector) * SectorBytes, samples, SectorBytes);
        }
        if (!take(run.data(), count))
            return;
    }
}

bool CdioDisc::isImageFile(const QString& file) const {
    return !bin_.isEmpty() && (sameFile(file, source_) || sameFile(file, bin_));
}
