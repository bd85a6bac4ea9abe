#include "core/cd/TrackChecksums.h"

#include "core/cd/FrameWeights.h"

#include <isa-l/crc.h>

namespace {
constexpr qint64 SkippedFrames = 5 * TrackChecksums::FramesPerSector;

// Small enough to stay in the first-level cache from the CRC32 to the
// AccurateRip sums.
constexpr qint64 SliceBytes = 16 * 1024;
} // namespace

TrackChecksums::TrackChecksums(qint64 frames, bool firstTrack, bool lastTrack)
    : firstCounted_(firstTrack ? SkippedFrames : 1),
      lastCounted_(lastTrack ? frames - SkippedFrames : frames) {}

void TrackChecksums::add(const char* samples, qint64 bytes) {
    const auto* data = reinterpret_cast<const uchar*>(samples);
    for (qint64 done = 0; done < bytes; done += SliceBytes)
        addSlice(data + done, qMin(SliceBytes, bytes - done));
}

void TrackChecksums::addSlice(const uchar* data, qint64 bytes) {
    crc_ = crc32_gzip_refl(crc_, data, quint64(bytes));
    const qint64 first = position_ + 1; // the place of the first frame given here
    position_ += bytes / 4;
    const qint64 from = qMax(first, firstCounted_);
    const qint64 to = qMin(position_, lastCounted_);
    if (from > to)
        return;
    const ProductSums sums = weighFrames(data + 4 * (from - first), to - from + 1, quint32(from));
    v1_ += sums.low;
    v2_ += sums.low + sums.high;
}
