#include "core/audio/ChunkSeam.h"

#include <algorithm>

namespace {
constexpr int FirstCandidate = 6; // frames into the overlap
} // namespace

std::optional<qint64> findSeam(const FrameRun& earlier, const FrameRun& later, int overlap) {
    const qint64 first = later.first() + FirstCandidate;
    const qint64 end = std::min({later.first() + overlap, later.end(), earlier.end()});
    for (qint64 frame = end; frame-- > first;)
        if (later.frame(frame).mainDataBegin == earlier.frame(frame).mainDataBegin &&
            decodesAlike(earlier, later, frame))
            return frame;
    return std::nullopt;
}
