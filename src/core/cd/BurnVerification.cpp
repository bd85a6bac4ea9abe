#include "core/cd/BurnVerification.h"

#include "core/ComponentError.h"
#include "core/cd/CdioDisc.h"
#include "core/cd/TrackChecksums.h"

#include <vector>

namespace {
quint32 sourceCrc(const WriterTrack& track) {
    TrackChecksums sums(track.discSectors() * TrackChecksums::FramesPerSector, false, false);
    WriterTrackReader reader(track);
    std::vector<char> buffer(std::size_t{WriterTrack::SectorBytes} * 75);
    for (qint64 frames; (frames = reader.read(buffer.data(), 588 * 75)) > 0;)
        sums.add(buffer.data(), frames * WriterTrack::FrameBytes);
    const std::vector<char> silence(std::size_t{WriterTrack::SectorBytes}, 0);
    for (qint64 left = track.discSectors() * WriterTrack::SectorBytes - track.bytes(); left > 0;) {
        const qint64 run = std::min<qint64>(left, WriterTrack::SectorBytes);
        sums.add(silence.data(), run);
        left -= run;
    }
    return sums.crc32();
}
} // namespace

QList<TrackVerification> verifyWrittenTracks(const QString& source, bool image,
                                             const QList<WriterTrack>& tracks,
                                             const std::stop_token& stop) {
    const CdioDisc disc(source, image);
    if (disc.trackCount() != tracks.size())
        throw ComponentError(QStringLiteral("The disc holds %1 tracks, not the %2 written.")
                                 .arg(disc.trackCount())
                                 .arg(tracks.size()));
    QList<TrackVerification> results;
    for (int number = 1; number <= tracks.size() && !stop.stop_requested(); ++number) {
        const CdioDisc::Track track = disc.audioTrack(number);
        TrackChecksums written(qint64{track.sectors} * TrackChecksums::FramesPerSector, false,
                               false);
        disc.readTrack(track, !image, stop, [&](const char* samples, int sectors) {
            written.add(samples, qint64{sectors} * CdioDisc::SectorBytes);
        });
        results.append({number, sourceCrc(tracks[number - 1]), written.crc32()});
    }
    return results;
}
