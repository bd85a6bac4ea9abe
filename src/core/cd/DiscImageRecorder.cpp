/*
 * Writes the tracks to be recorded as a CUE/BIN image in the disc-image folder. `prepare` runs
 * first: it checks the total length against the capacity, creates the folder and picks a name not
 * yet taken. It returns a Work that copies each track into the BIN, padded to whole sectors, while
 * building the sheet, then writes the sheet and commits both files. In test mode no name is
 * chosen: the Work still reads every track and reports progress, but writes nothing and returns an
 * empty string. Through QSaveFile, neither file appears under its name before its commit.
 */
#include "core/cd/DiscImageRecorder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// 588 frames in a sector times 75 sectors in a second.
constexpr qint64 ChunkFrames = 588 * 75; // one second of audio

// Minutes and seconds: 333000 sectors gives "74:00".
QString lengthText(qint64 sectors) {
    return QStringLiteral("%1:%2")
        .arg(sectors / (75 * 60))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'));
}

void requireCapacity(const QList<WriterTrack>& tracks, qint64 capacity) {
    qint64 sectors = 0;
    // Padded lengths are counted, as the BIN will hold them.
    for (const WriterTrack& track : tracks)
        sectors += track.discSectors();
    if (sectors > capacity)
        throw ComponentError(
            QStringLiteral("The tracks last %1 minutes; an audio CD holds at most %2.")
                .arg(lengthText(sectors), lengthText(capacity)));
}

// A name of the form disc-YYYYMMDD-HHMMSS that no image in `folder` has yet.
QString freshImageName(const QDir& folder) {
    const QString stamp = QStringLiteral("disc-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stamp;
    // Both the sheet's name and the BIN's name must be free, trying -2, -3 and so on, so that the
    // two always share a base name.
    for (int n = 2; folder.exists(name + QStringLiteral(".cue")) ||
                    folder.exists(name + QStringLiteral(".bin"));
         ++n)
        name = stamp + QStringLiteral("-%1").arg(n);
    return name;
}

void openForWriting(QSaveFile& file) {
    if (!file.open(QIODevice::WriteOnly))
        throw ComponentError(
            QStringLiteral("Cannot write \"%1\": %2").arg(file.fileName(), file.errorString()));
}

void commit(QSaveFile& file) {
    if (!file.commit())
        throw ComponentError(
            QStringLiteral("Cannot write \"%1\": %2").arg(file.fileName(), file.errorString()));
}

// Copies one track's samples into `bin` (or only reads them when `bin` is
// null) and pads it with silence to its sectors on a disc.
void copyTrack(const WriterTrack& track, QSaveFile* bin, WriteProgress& progress) {
    WriterTrackReader reader(track);
    QByteArray buffer(ChunkFrames * WriterTrack::FrameBytes, Qt::Uninitialized);
    int lastPercent = -1;
    // Ends when a read gives no frames. A stop is noticed within one chunk; the exception leaves
    // the QSaveFile uncommitted.
    while (const qint64 frames = reader.read(buffer.data(), ChunkFrames)) {
        if (progress.stopRequested())
            throw ComponentError(QStringLiteral("The write was stopped."));
        const qint64 bytes = frames * WriterTrack::FrameBytes;
        if (bin && bin->write(buffer.constData(), bytes) != bytes)
            throw ComponentError(
                QStringLiteral("Cannot write \"%1\": %2").arg(bin->fileName(), bin->errorString()));
        // For example, 1000000 frames with 600000 left gives 40; a report is made only when the
        // percentage changes.
        const int percent =
            static_cast<int>((track.frames - reader.framesLeft()) * 100 / track.frames);
        if (percent != lastPercent)
            progress.trackPercent(lastPercent = percent);
    }
    // Zero bytes fill the track up to its sector length on a disc: 1000 frames (4000 bytes) in 2
    // sectors (4704 bytes) gives 704.
    const qint64 padding = track.discSectors() * WriterTrack::SectorBytes - track.bytes();
    if (bin && bin->write(QByteArray(padding, '\0')) != padding)
        throw ComponentError(
            QStringLiteral("Cannot write \"%1\": %2").arg(bin->fileName(), bin->errorString()));
}
} // namespace

// MM:SS:FF with 75 frames a second: 4575 sectors gives "01:01:00".
QString cueTime(qint64 sectors) {
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / (75 * 60), 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'));
}

DiscImageRecorder::DiscImageRecorder(std::function<QString()> folder, qint64 capacity)
    : folder_(std::move(folder)), capacity_(capacity) {}

RecorderBackEnd::Work DiscImageRecorder::prepare(const QList<WriterTrack>& tracks,
                                                 const CdText& text, const WriteOptions& options) {
    // Checked before any folder or file is made.
    requireCapacity(tracks, capacity_);
    QString cuePath;
    if (!options.testMode) {
        // The folder is asked for when the write is prepared, not when the recorder is built.
        const QString folder = folder_();
        if (!QDir().mkpath(folder))
            throw ComponentError(
                QStringLiteral("Cannot create the disc-image folder \"%1\".").arg(folder));
        cuePath = QDir(folder).filePath(freshImageName(QDir(folder)) + QStringLiteral(".cue"));
    }
    // Everything is captured by value, so the Work can run after `prepare` has returned.
    return [tracks, text, cuePath](WriteProgress& progress) {
        const bool test = cuePath.isEmpty();
        const QFileInfo cueInfo(cuePath);
        // libcdio looks for the BIN beside the sheet under the sheet's own name.
        QSaveFile bin(cueInfo.path() + u'/' + cueInfo.completeBaseName() + QStringLiteral(".bin"));
        QSaveFile cue(cuePath);
        if (!test) {
            openForWriting(bin);
            openForWriting(cue);
        }
        // The FILE line names the BIN by file name alone, relative to the sheet's folder.
        QString sheet = cueTextLines({}, text.title, text.performer) + QStringLiteral("FILE ") +
                        quotedCueValue(QFileInfo(bin.fileName()).fileName()) +
                        QStringLiteral(" BINARY\n");
        qint64 start = 0;
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            progress.trackStarted(static_cast<int>(i + 1));
            // Tracks are numbered with two digits, each with INDEX 01 at its running start and no
            // INDEX 00.
            sheet += QStringLiteral("  TRACK %1 AUDIO\n").arg(i + 1, 2, 10, QLatin1Char('0')) +
                     cueTextLines(QStringLiteral("    "), text.trackTitles.value(i),
                                  text.trackPerformers.value(i)) +
                     QStringLiteral("    INDEX 01 %1\n").arg(cueTime(start));
            copyTrack(tracks[i], test ? nullptr : &bin, progress);
            // Advances by the padded length, so each INDEX matches where the track begins in the
            // BIN.
            start += tracks[i].discSectors();
        }
        // Reported in test mode too, after every track has been read.
        progress.fixating();
        if (test)
            return QString();
        // CD-TEXT is ISO-8859-1, and so are the sheets that carry it.
        if (const QByteArray bytes = sheet.toLatin1(); cue.write(bytes) != bytes.size())
            throw ComponentError(
                QStringLiteral("Cannot write \"%1\": %2").arg(cuePath, cue.errorString()));
        // The BIN is committed first; if the sheet's commit then fails, the BIN is removed again.
        commit(bin);
        try {
            commit(cue);
        } catch (...) {
            QFile::remove(bin.fileName()); // a BIN without its sheet is no image
            throw;
        }
        return cuePath;
    };
}
