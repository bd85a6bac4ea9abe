#include "core/audio/ChunkPlan.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {
constexpr qint64 EncoderDelay = 576; // samples LAME puts before the first one
constexpr qint64 LookAhead = 2;      // frames of input beyond the last frame a chunk delivers
constexpr qint64 SeamMargin = 3;     // frames beyond the seam window that a chunk delivers
constexpr int LongFileSeconds = 240;

// LAME's frame length, 144000 (MPEG-1) or 72000 times the bit rate, in
// bytes times the sample rate.
qint64 scaledFrameBytes(const EncodeLayout& layout) {
    return (layout.frameSamples == 1152 ? 144000 : 72000) * qint64{layout.kbps};
}

std::vector<Chunk> divide(const EncodeLayout& layout, const ChunkPlan& plan, int count) {
    const qint64 frames =
        (layout.samples + EncoderDelay + layout.frameSamples - 1) / layout.frameSamples;
    std::vector<Chunk> chunks(static_cast<std::size_t>(count));
    for (int k = 1; k < count; ++k) {
        const qint64 early = frames * k / count - plan.overlap / 2;
        chunks[k].start = std::max<qint64>(0, early) / plan.paddingPeriod * plan.paddingPeriod;
    }
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        Chunk& chunk = chunks[k];
        chunk.firstSample = chunk.start * layout.frameSamples;
        if (k + 1 == chunks.size()) {
            chunk.end = std::numeric_limits<qint64>::max(); // the flush decides
            chunk.lastSample = layout.samples;
            continue;
        }
        const qint64 next = chunks[k + 1].start;
        const qint64 held = k == 0 ? 1 : plan.overlap; // for the seam before it
        if (next - chunk.start < held)
            return {}; // chunks too short for their seams
        chunk.end = next + plan.overlap + SeamMargin;
        chunk.lastSample = (chunk.end + LookAhead) * layout.frameSamples;
        if (chunk.lastSample > layout.samples)
            return {};
    }
    return chunks;
}
} // namespace

qint64 ChunkPlan::audioBytesBefore(qint64 frame) const {
    return frame / paddingPeriod * bytesPerPeriod;
}

qint64 paddingPeriod(const EncodeLayout& layout) {
    // LAME pads a frame whenever its counter, lowered by this remainder per
    // frame, goes below zero.
    const qint64 remainder = scaledFrameBytes(layout) % layout.outputRate;
    return remainder == 0 ? 1 : layout.outputRate / std::gcd(remainder, qint64{layout.outputRate});
}

ChunkPlan planChunks(const EncodeLayout& layout, int cores, const ChunkOptions& options) {
    ChunkPlan plan;
    const double seconds = static_cast<double>(layout.samples) / layout.inputRate;
    if (layout.outputRate != layout.inputRate || cores < 2 || seconds < options.minimumSeconds)
        return plan;
    plan.overlap = options.overlap;
    plan.frameSamples = layout.frameSamples;
    plan.paddingPeriod = paddingPeriod(layout);
    plan.bytesPerPeriod = plan.paddingPeriod * scaledFrameBytes(layout) / layout.outputRate;
    const int wanted = options.chunks > 0 ? options.chunks : seconds <= LongFileSeconds ? 2 : 4;
    for (int count = wanted; count >= 2 && plan.chunks.empty(); --count)
        plan.chunks = divide(layout, plan, count);
    return plan;
}
