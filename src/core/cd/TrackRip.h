#pragma once

#include "core/cd/CdioDisc.h"
#include "core/cd/TrackChecksums.h"
#include "core/tags/SongTags.h"

#include <QFileDevice>
#include <QString>
#include <functional>
#include <stop_token>

// Reads `track` of `disc` into the WAV file `path` (44.1 kHz, 16-bit, stereo:
// exactly the track's sectors), through paranoia with `verify`, shifted by the
// drive's read `offset` in stereo frames (silence where that reaches past the
// disc's edges), with `tags` in its LIST/INFO chunk. The file is
// written under a temporary name and carries `path` only once it is whole;
// `sectorsDone` hears how far the read is after each run of sectors;
// `checksums`, when given, takes the samples on the way. Returns false when
// `stop` ended the read, with nothing left under `path`. Throws a
// ComponentError when the track cannot be read or the file written, and
// refuses a `path` that is one of the image's own files.
bool ripTrackToWav(const CdioDisc& disc, const CdioDisc::Track& track, const QString& path,
                   int offset, bool verify, const std::stop_token& stop,
                   const std::function<void(int sectorsDone)>& sectorsDone,
                   const SongTags& tags = {}, TrackChecksums* checksums = nullptr);

// The same into `output`, open for writing, as it is: for a file that needs
// no name of its own (the caller keeps or drops it). Returns false when
// `stop` ended the read; throws a ComponentError when the track cannot be
// read or `output` written. `output` is written from a thread of the rip's
// own, so nothing else may use it until the call returns.
bool ripTrackInto(QFileDevice& output, const CdioDisc& disc, const CdioDisc::Track& track,
                  int offset, bool verify, const std::stop_token& stop,
                  const std::function<void(int sectorsDone)>& sectorsDone, const SongTags& tags,
                  TrackChecksums* checksums);

// The checksums of a rip of `track`: AccurateRip leaves out the edges of the
// disc's first and last audio tracks.
TrackChecksums trackChecksums(const CdioDisc& disc, const CdioDisc::Track& track);

// Hands over the disc's frames `begin` to `end` (exclusive; stereo frames
// counted from the disc's first sector) to `take`, read as part of track
// `trackNumber`, through paranoia with `verify`; what lies before the disc's
// first sector or past its lead-out is silence, as AccurateRip expects of a
// drive that cannot read there. Throws a ComponentError when a sector cannot
// be read.
void readDiscFrames(const CdioDisc& disc, int trackNumber, qint64 begin, qint64 end, bool verify,
                    const std::stop_token& stop,
                    const std::function<void(const char*, qint64 bytes)>& take);
