#pragma once

#include <QtGlobal>
#include <vector>

// How LAME encodes one file: the numbers a division into chunks rests on.
struct EncodeLayout {
    qint64 samples = 0; // per channel
    int inputRate = 0;
    int outputRate = 0;   // LAME resamples when it differs from inputRate
    int frameSamples = 0; // 1152 (MPEG-1) or 576
    int kbps = 0;
};

// Tuning of the division; tests shorten `minimumSeconds` and set `chunks` to
// place seams in short files.
struct ChunkOptions {
    double minimumSeconds = 30; // shorter files are encoded by one instance
    int chunks = 0;             // 0: two up to four minutes, four above
    int overlap = 128;          // frames around each seam that both neighbours encode
    int cores = 0;              // the cores this encode may use; 0: every core of the machine
};

// One LAME instance's share: it reads samples [firstSample, lastSample) and
// delivers frames [start, end) of the whole stream (its own frame j is frame
// start + j, because LAME's 576-sample delay is the same for every instance).
struct Chunk {
    qint64 start = 0;
    qint64 end = 0; // of the last chunk: wherever LAME's flush ends
    qint64 firstSample = 0;
    qint64 lastSample = 0;
};

// The chunks of one encode, in stream order; none when the file is encoded
// serially. Chunk k > 0 starts `overlap` frames or less before chunk k - 1
// ends; the seam between them is chosen in frames [chunks[k].start + 6,
// chunks[k].start + overlap).
struct ChunkPlan {
    std::vector<Chunk> chunks;
    int overlap = 0;
    int frameSamples = 0;
    qint64 bytesPerPeriod = 0;
    qint64 paddingPeriod = 0;

    bool serial() const { return chunks.empty(); }
    bool last(std::size_t chunk) const { return chunk + 1 == chunks.size(); }
    // The bytes of the audio frames before `frame`, a multiple of the padding period.
    qint64 audioBytesBefore(qint64 frame) const;
};

// Frames after which LAME's padding bits repeat: a chunk starting at a
// multiple of this writes frames of the very sizes that a serial encode writes.
qint64 paddingPeriod(const EncodeLayout& layout);

// Chunks for `cores` cores; serial when LAME resamples (chunk starts would not
// fall on frames), when the file is short or when there is one core.
ChunkPlan planChunks(const EncodeLayout& layout, int cores, const ChunkOptions& options);
