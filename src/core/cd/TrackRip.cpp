/*
 * Reads CD audio by absolute frame number and routes it to a WAV file and, when given, the running
 * checksums. readDiscFrames() maps a frame span, shifted by the read offset, onto whole sectors,
 * pads what lies off the disc with silence and trims each run to the span. ripTrackInto() hands
 * each run first to a write-behind thread and then to TrackChecksums. ripTrackToWav() wraps that
 * in a QSaveFile, so the file appears under its name only when whole.
 */
#include "core/cd/TrackRip.h"

#include "core/ComponentError.h"
#include "core/WriteBehind.h"
#include "core/audio/WavWriter.h"

#include <QSaveFile>
#include <algorithm>

TrackChecksums trackChecksums(const CdioDisc& disc, const CdioDisc::Track& track) {
    bool lastAudio = true;
    // The track counts as last when every later track is a data track, so the AccurateRip edge
    // applies to the last audio track before a data track.
    for (const CdioDisc::TocTrack& later : disc.tracks())
        lastAudio = lastAudio && (later.number <= track.number || !later.audio);
    return TrackChecksums(qint64{track.sectors} * TrackChecksums::FramesPerSector,
                          track.number == 1, lastAudio);
}

void readDiscFrames(const CdioDisc& disc, int trackNumber, qint64 begin, qint64 end, bool verify,
                    const std::stop_token& stop,
                    const std::function<void(const char*, qint64 bytes)>& take) {
    constexpr qint64 Frames = TrackChecksums::FramesPerSector;
    static const char silence[CdioDisc::SectorBytes] = {};
    const auto sectorOf = [](qint64 frame) {
        // Floor division for negative frames, where C++ division would round toward 0: -1 gives
        // sector -1, -588 gives -1, and -589 gives -2.
        return (frame >= 0 ? frame : frame - Frames + 1) / Frames;
    };
    const qint64 firstSector = sectorOf(begin);
    // `end` is exclusive, so the last sector is the one holding frame end - 1.
    const qint64 lastSector = sectorOf(end - 1);
    const qint64 readFirst = std::max<qint64>(firstSector, 0);
    // The part of the sector range that exists on the disc; empty when the span lies wholly before
    // sector 0 or past the lead-out.
    const qint64 readLast = std::min<qint64>(lastSector, disc.leadOut() - 1);
    // Starting at the first sector's first frame lets pass() skip that sector's frames before
    // `begin`.
    qint64 position = firstSector * Frames; // the first frame of the next run handed in
    const auto pass = [&](const char* samples, qint64 frames) {
        // With `begin` 100 in sector 0, the first run covers frames 0 to 587, so take() gets
        // frames 100 to 587, starting at byte 400.
        const qint64 from = std::max(begin, position);
        const qint64 to = std::min(end, position + frames);
        if (to > from)
            take(samples + (from - position) * 4, (to - from) * 4);
        position += frames;
    };
    // Sectors before 0 are silence, but none beyond the span's own last sector.
    for (qint64 sector = firstSector; sector < std::min(readFirst, lastSector + 1); ++sector)
        pass(silence, Frames);
    // Each run the drive hands over moves `position` on by its sectors' frames and is trimmed the
    // same way as the silence.
    if (readFirst <= readLast)
        disc.readTrack({trackNumber, int(readFirst), int(readLast - readFirst + 1)}, verify, stop,
                       [&](const char* samples, int sectors) { pass(samples, sectors * Frames); });
    // Sectors past the lead-out are silence too; a stop ends this padding early.
    for (qint64 sector = std::max(readLast + 1, firstSector);
         sector <= lastSector && !stop.stop_requested(); ++sector)
        pass(silence, Frames);
}
namespace {
ComponentError writeFailure(const QFileDevice& output) {
    return ComponentError(
        QStringLiteral("Cannot write \"%1\": %2").arg(output.fileName(), output.errorString()));
}
} // namespace

bool ripTrackInto(QFileDevice& output, const CdioDisc& disc, const CdioDisc::Track& track,
                  int offset, bool verify, const std::stop_token& stop,
                  const std::function<void(int sectorsDone)>& sectorsDone, const SongTags& tags,
                  TrackChecksums* checksums) {
    WavWriter wav(output, 44100, 2, tags);
    // The file is written on a thread of its own while the next sectors are
    // read and summed.
    WriteBehind writes([&](const char* samples, qint64 bytes) {
        // A write fails when append() fails or the device reports an error.
        return wav.append(samples, bytes) && output.error() == QFileDevice::NoError;
    });
    qint64 doneBytes = 0;
    // A positive offset reads later frames: offset 30 on a track starting at sector 100 begins at
    // frame 100 * 588 + 30 = 58830.
    const qint64 begin = qint64{track.first} * TrackChecksums::FramesPerSector + offset;
    const qint64 end = begin + qint64{track.sectors} * TrackChecksums::FramesPerSector;
    readDiscFrames(disc, track.number, begin, end, verify, stop,
                   [&](const char* samples, qint64 bytes) {
                       // The write-behind queue takes the samples first, and the checksums then
                       // see the same bytes in the same order.
                       if (!writes.add(samples, bytes))
                           throw writeFailure(output);
                       if (checksums)
                           checksums->add(samples, bytes);
                       doneBytes += bytes;
                       // The span is exactly track.sectors long whatever the offset, so this count
                       // reaches track.sectors at the end.
                       sectorsDone(int(doneBytes / CdioDisc::SectorBytes));
                   });
    // A stopped read returns before the writes and the WAV are finished; what is in `output` is
    // left to the caller.
    if (stop.stop_requested())
        return false;
    // All queued writes must be done before wav.finish(), so that the writer thread and finish()
    // never touch `output` at once.
    if (!writes.finish())
        throw writeFailure(output);
    wav.finish();
    // The device's error state catches a failure during finish().
    if (output.error() != QFileDevice::NoError)
        throw writeFailure(output);
    return true;
}

bool ripTrackToWav(const CdioDisc& disc, const CdioDisc::Track& track, const QString& path,
                   int offset, bool verify, const std::stop_token& stop,
                   const std::function<void(int sectorsDone)>& sectorsDone, const SongTags& tags,
                   TrackChecksums* checksums) {
    // Renaming the finished WAV over the image would lose the image.
    if (disc.isImageFile(path))
        throw ComponentError(QStringLiteral("\"%1\" belongs to the disc image being read; choose "
                                            "another WAV file.")
                                 .arg(path));
    // QSaveFile writes to a temporary file; only commit() puts it under `path`.
    QSaveFile output(path);
    if (!output.open(QIODevice::WriteOnly))
        throw writeFailure(output);
    const bool ripped =
        ripTrackInto(output, disc, track, offset, verify, stop, sectorsDone, tags, checksums);
    if (ripped && !output.commit()) // a stopped rip's temporary file goes with `output`
        throw writeFailure(output);
    return ripped;
}
