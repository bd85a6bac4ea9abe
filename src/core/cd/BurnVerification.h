#pragma once

#include "core/cd/WriterTrack.h"

#include <QList>
#include <QString>
#include <stop_token>

// A written track read back and compared with its source by the CRC32 of its
// samples as the disc holds them (the source padded with silence to the
// track's sectors).
struct TrackVerification {
    int number;
    quint32 sourceCrc;
    quint32 writtenCrc;
    bool matches() const { return sourceCrc == writtenCrc; }
};

// Reads the disc in `source` (a drive, or a disc image's CUE sheet when
// `image`) back through the reader and compares its tracks with `tracks`, in
// order. An unfinished comparison (a stop) returns the tracks done so far.
// Throws a ComponentError when the disc cannot be read or holds other tracks.
QList<TrackVerification> verifyWrittenTracks(const QString& source, bool image,
                                             const QList<WriterTrack>& tracks,
                                             const std::stop_token& stop);
