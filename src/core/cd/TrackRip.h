#pragma once

#include "core/cd/CdioDisc.h"

#include <QString>
#include <functional>
#include <stop_token>

// Reads `track` of `disc` into the WAV file `path` (44.1 kHz, 16-bit, stereo:
// exactly the track's sectors), through paranoia with `verify`. The file is
// written under a temporary name and carries `path` only once it is whole;
// `sectorsDone` hears how far the read is after each run of sectors. Returns
// false when `stop` ended the read, with nothing left under `path`. Throws a
// ComponentError when the track cannot be read or the file written, and
// refuses a `path` that is one of the image's own files.
bool ripTrackToWav(const CdioDisc& disc, const CdioDisc::Track& track, const QString& path,
                   bool verify, const std::stop_token& stop,
                   const std::function<void(int sectorsDone)>& sectorsDone);
