#pragma once

#include "core/cd/DiscImageFolder.h"
#include "core/cd/RecorderBackEnd.h"

#include <functional>

// Writes the tracks as a CUE/BIN disc image into the disc-image folder:
// "disc-YYYYMMDD-HHMMSS.bin" holds the samples back to back, each track padded
// with silence to whole sectors and to at least four seconds, and the ".cue"
// beside it gives the tracks' starts. Track 1 starts at 00:00:00 with its
// 2-second pregap left implicit, as on a pressed disc; CD-TEXT becomes the
// sheet's TITLE and PERFORMER lines. Both files are written
// under temporary names and get their own only when complete, the sheet last.
// Test mode reads and checks every source to its end and writes nothing.
// Closing, ejecting and the speed mean nothing for an image.
class DiscImageRecorder : public RecorderBackEnd {
  public:
    // The largest audio CD: 80 minutes, the 2-second pregap included.
    static constexpr qint64 CapacitySectors = 80 * 60 * 75 - 150;

    // `capacity`: the sectors the disc the image stands for holds.
    explicit DiscImageRecorder(std::function<QString()> folder = discImageFolder,
                               qint64 capacity = CapacitySectors);

    Work prepare(const QList<WriterTrack>& tracks, const CdText& text,
                 const WriteOptions& options) override;
    QString folder() const { return folder_(); }

  private:
    std::function<QString()> folder_;
    qint64 capacity_;
};

// "mm:ss:ff" for a position in sectors (75 to the second).
QString cueTime(qint64 sectors);
