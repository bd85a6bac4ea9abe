#include "core/cd/TrackChecksums.h"

#include <QtEndian>
#include <isa-l/crc.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUELTA_AVX2_SUMS 1
#endif

namespace {
constexpr qint64 SkippedFrames = 5 * TrackChecksums::FramesPerSector;

// Small enough to stay in the first-level cache from the CRC32 to the
// AccurateRip sums.
constexpr qint64 SliceBytes = 16 * 1024;

// The 64-bit products of frames and their places, summed by halves: AccurateRip
// v1 is the sum of the low words, v2 that of both.
struct ProductSums {
    quint32 low = 0;
    quint32 high = 0;
};

// Summed in locals: the frames are chars, which could alias sums kept in
// members and make the compiler store them after every frame.
ProductSums weighFrames(const uchar* frames, qint64 count, quint32 place) {
    ProductSums sums;
    for (qint64 i = 0; i < count; ++i, ++place) {
        const quint64 product = quint64(qFromLittleEndian<quint32>(frames + 4 * i)) * place;
        sums.low += quint32(product);
        sums.high += quint32(product >> 32);
    }
    return sums;
}

#ifdef QUELTA_AVX2_SUMS
// Eight frames at a time, the even and the odd ones multiplied to 64 bits
// apart. The products are added as 32-bit lanes, which carry nothing from one
// lane to the next: the low words sum in the even lanes, the high words in
// the odd ones.
__attribute__((target("avx2"))) ProductSums weighFramesAvx2(const uchar* frames, qint64 count,
                                                            quint32 place) {
    const __m256i eight = _mm256_set1_epi64x(8);
    __m256i evenPlaces =
        _mm256_add_epi64(_mm256_set1_epi64x(place), _mm256_setr_epi64x(0, 2, 4, 6));
    __m256i oddPlaces = _mm256_add_epi64(evenPlaces, _mm256_set1_epi64x(1));
    __m256i lanes = _mm256_setzero_si256();
    qint64 i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frames + 4 * i));
        lanes = _mm256_add_epi32(lanes, _mm256_mul_epu32(words, evenPlaces));
        lanes = _mm256_add_epi32(lanes, _mm256_mul_epu32(_mm256_srli_epi64(words, 32), oddPlaces));
        evenPlaces = _mm256_add_epi64(evenPlaces, eight);
        oddPlaces = _mm256_add_epi64(oddPlaces, eight);
    }
    alignas(32) quint32 laneSums[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(laneSums), lanes);
    ProductSums sums = weighFrames(frames + 4 * i, count - i, place + quint32(i));
    for (int lane = 0; lane < 8; lane += 2) {
        sums.low += laneSums[lane];
        sums.high += laneSums[lane + 1];
    }
    return sums;
}
#endif

ProductSums weigh(const uchar* frames, qint64 count, quint32 place) {
#ifdef QUELTA_AVX2_SUMS
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return weighFramesAvx2(frames, count, place);
#endif
    return weighFrames(frames, count, place);
}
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
    // A CD track holds far fewer than 2^32 frames: places are 32-bit words.
    const ProductSums sums = weigh(data + 4 * (from - first), to - from + 1, quint32(from));
    v1_ += sums.low;
    v2_ += sums.low + sums.high;
}
