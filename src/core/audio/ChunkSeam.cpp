#include "core/audio/ChunkSeam.h"

#include <algorithm>

namespace {
constexpr int FirstCandidate = 6; // frames into the overlap

bool sameFrame(const FrameRun& earlier, const FrameRun& later, qint64 frame) {
    return later.frame(frame).mainDataBegin == earlier.frame(frame).mainDataBegin &&
           decodesAlike(earlier, later, frame);
}

// Whether the frames from `seam` on find what they expect in the bytes before
// it, which come from `earlier`: the seam frame and each later frame whose main
// data begins before the seam frame's area are the same in both runs.
bool canSplice(const FrameRun& earlier, const FrameRun& later, qint64 seam, qint64 end) {
    int areasSince = 0; // bytes of the areas of frames [seam, frame)
    for (qint64 frame = seam; frame < end; ++frame) {
        if (frame > seam && later.frame(frame).mainDataBegin <= areasSince)
            return true;
        if (!sameFrame(earlier, later, frame))
            return false;
        areasSince += later.frame(frame).areaBytes();
    }
    return false; // what the last frames expect lies beyond the overlap
}
} // namespace

std::optional<qint64> findSeam(const FrameRun& earlier, const FrameRun& later, int overlap) {
    const qint64 first = later.first() + FirstCandidate;
    const qint64 end = std::min({later.first() + overlap, later.end(), earlier.end()});
    for (qint64 frame = end; frame-- > first;)
        if (canSplice(earlier, later, frame, end))
            return frame;
    return std::nullopt;
}
