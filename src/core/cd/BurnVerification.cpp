/*
 * Checks a written disc against its source tracks by CRC32. Each source is read and padded with
 * silence to whole disc sectors. Each disc track is read with a window reaching maxShift frames to
 * either side, and ReadOffsetSearch finds the shift at which the disc's CRC equals the source's. A
 * shift that is found becomes the expected one for the next track.
 */
#include "core/cd/BurnVerification.h"

#include "core/ComponentError.h"
#include "core/cd/ReadOffsetSearch.h"
#include "core/cd/TrackChecksums.h"
#include "core/cd/TrackRip.h"

#include <vector>

namespace {
quint32 sourceCrc(const WriterTrack& track) {
    TrackChecksums sums(track.discSectors() * TrackChecksums::FramesPerSector, false, false);
    WriterTrackReader reader(track);
    std::vector<char> buffer(std::size_t{WriterTrack::SectorBytes} * 75);
    for (qint64 frames; (frames = reader.read(buffer.data(), 588 * 75)) > 0;)
        sums.add(buffer.data(), frames * WriterTrack::FrameBytes);
    const std::vector<char> silence(std::size_t{WriterTrack::SectorBytes}, 0);
    // The padding is the gap between whole sectors and the source's bytes, added as zero bytes in
    // runs of at most one sector; a source that fills its sectors exactly adds none.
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
    // An image has no read offset and is read plainly; a drive is searched across MaxReadOffset
    // frames and read with verification.
    return verifyDiscTracks(disc, tracks, image ? 0 : MaxReadOffset, !image, stop);
}

QList<TrackVerification> verifyDiscTracks(const CdioDisc& disc, const QList<WriterTrack>& tracks,
                                          int maxShift, bool verify, const std::stop_token& stop) {
    if (disc.trackCount() != tracks.size())
        throw ComponentError(QStringLiteral("The disc holds %1 tracks, not the %2 written.")
                                 .arg(disc.trackCount())
                                 .arg(tracks.size()));
    QList<TrackVerification> results;
    int expected = 0;
    for (int number = 1; number <= tracks.size() && !stop.stop_requested(); ++number) {
        const CdioDisc::Track track = disc.audioTrack(number);
        const qint64 frames = qint64{track.sectors} * TrackChecksums::FramesPerSector;
        // The window starts maxShift frames before the track and ends maxShift frames after it.
        // For example, with 100000 frames and maxShift 3000, it reads 106000 frames, starting 3000
        // before the track.
        const qint64 begin = qint64{track.first} * TrackChecksums::FramesPerSector - maxShift;
        ReadOffsetSearch search(frames, maxShift);
        readDiscFrames(disc, number, begin, begin + frames + 2 * maxShift, verify, stop,
                       [&](const char* samples, qint64 bytes) { search.add(samples, bytes); });
        // A track whose read was stopped is left out of the results, not reported as a mismatch.
        if (stop.stop_requested())
            break;
        const quint32 source = sourceCrc(tracks[number - 1]);
        const std::optional<int> offset = search.offsetMatching(source, expected);
        // When no offset matches, expected keeps the previous track's shift, and writtenCrc is
        // taken at that shift.
        expected = offset.value_or(expected);
        results.append({number, source, search.crcAt(expected), offset});
    }
    return results;
}
