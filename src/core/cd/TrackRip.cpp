#include "core/cd/TrackRip.h"

#include "core/ComponentError.h"
#include "core/audio/WavWriter.h"

#include <QSaveFile>

namespace {
// AccurateRip leaves out the edges of the disc's first and last audio tracks.
TrackChecksums checksumsFor(const CdioDisc& disc, const CdioDisc::Track& track) {
    bool lastAudio = true;
    for (const CdioDisc::TocTrack& later : disc.tracks())
        lastAudio = lastAudio && (later.number <= track.number || !later.audio);
    return TrackChecksums(qint64{track.sectors} * TrackChecksums::FramesPerSector,
                          track.number == 1, lastAudio);
}
} // namespace

std::optional<TrackChecksums>
ripTrackToWav(const CdioDisc& disc, const CdioDisc::Track& track, const QString& path, bool verify,
              const std::stop_token& stop,
              const std::function<void(int sectorsDone)>& sectorsDone) {
    // Renaming the finished WAV over the image would lose the image.
    if (disc.isImageFile(path))
        throw ComponentError(QStringLiteral("\"%1\" belongs to the disc image being read; choose "
                                            "another WAV file.")
                                 .arg(path));
    QSaveFile output(path);
    const auto writeFailure = [&] {
        return ComponentError(
            QStringLiteral("Cannot write \"%1\": %2").arg(path, output.errorString()));
    };
    if (!output.open(QIODevice::WriteOnly))
        throw writeFailure();
    WavWriter wav(output, 44100, 2);
    TrackChecksums checksums = checksumsFor(disc, track);
    int done = 0;
    disc.readTrack(track, verify, stop, [&](const char* samples, int count) {
        const qint64 bytes = qint64{count} * CdioDisc::SectorBytes;
        if (!wav.append(samples, bytes) || output.error() != QFileDevice::NoError)
            throw writeFailure();
        checksums.add(samples, bytes);
        done += count;
        sectorsDone(done);
    });
    if (stop.stop_requested())
        return std::nullopt; // the temporary file goes with `output`
    wav.finish();
    if (!output.commit())
        throw writeFailure();
    return checksums;
}
