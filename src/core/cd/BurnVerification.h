#pragma once

#include "core/cd/CdioDisc.h"
#include "core/cd/WriterTrack.h"

#include <QList>
#include <QString>
#include <optional>
#include <stop_token>

// A written track read back and compared with its source by the CRC32 of its
// samples as the disc holds them (the source padded with silence to the
// track's sectors).
struct TrackVerification {
    int number;
    quint32 sourceCrc;
    quint32 writtenCrc;
    std::optional<int> readOffset; // the shift, in frames, at which it matched
    bool matches() const { return sourceCrc == writtenCrc; }
};

// How far a drive's read offset is searched: drives differ by up to some
// 2,900 frames.
inline constexpr int MaxReadOffset = 3000;

// Reads the disc in `source` (a drive, or a disc image's CUE sheet when
// `image`) back through the reader and compares its tracks with `tracks`, in
// order. A drive is read through paranoia, and each track searched for
// within MaxReadOffset frames of where it should lie, as its read offset is
// not known; an image is read as it is. An unfinished comparison (a stop)
// returns the tracks done so far. Throws a ComponentError when the disc
// cannot be read or holds other tracks.
QList<TrackVerification> verifyWrittenTracks(const QString& source, bool image,
                                             const QList<WriterTrack>& tracks,
                                             const std::stop_token& stop);

// The comparison itself, each track searched within `maxShift` frames and
// `verify` passed on to the reader. Of several offsets that match (a silent
// track matches at many), the one nearest the track before's is taken.
QList<TrackVerification> verifyDiscTracks(const CdioDisc& disc, const QList<WriterTrack>& tracks,
                                          int maxShift, bool verify, const std::stop_token& stop);
