#pragma once

#include <QtGlobal>

// The AccurateRip weighing of stereo frames: each frame (a 32-bit
// little-endian word) times its place, to 64 bits. AccurateRip v1 is the sum
// of the products' low words, v2 adds that of their high words.
struct ProductSums {
    quint32 low = 0;
    quint32 high = 0;
};

// The widths of vector instructions the sums can run on, narrowest first.
enum class VectorWidth { Scalar, Avx2, Avx512 };

// The widest this processor runs.
VectorWidth widestVectors();

// The sums of `count` frames, the first at `place` (places stay below 2^32:
// a CD track holds far fewer frames).
ProductSums weighFrames(const uchar* frames, qint64 count, quint32 place,
                        VectorWidth width = widestVectors());
