#include "core/cd/FrameWeights.h"

#include <QtEndian>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUELTA_X86_VECTORS 1
#endif

namespace {

// Summed in locals: the frames are chars, which could alias sums kept
// elsewhere and make the compiler store them after every frame.
ProductSums weighScalar(const uchar* frames, qint64 count, quint32 place) {
    ProductSums sums;
    for (qint64 i = 0; i < count; ++i, ++place) {
        const quint64 product = quint64(qFromLittleEndian<quint32>(frames + 4 * i)) * place;
        sums.low += quint32(product);
        sums.high += quint32(product >> 32);
    }
    return sums;
}

#ifdef QUELTA_X86_VECTORS
// The vector kernels multiply the even and the odd frames to 64 bits apart
// and add the products as 32-bit lanes, which carry nothing from one lane to
// the next: the low words sum in the even lanes, the high words in the odd
// ones. Two vectors a step, each summed apart from the other, keep the
// additions off one chain of dependencies.

// The lanes of `lanes` (low, high, low, high...) added onto `sums`.
ProductSums addLanes(ProductSums sums, const quint32* lanes, int count) {
    for (int lane = 0; lane < count; lane += 2) {
        sums.low += lanes[lane];
        sums.high += lanes[lane + 1];
    }
    return sums;
}

__attribute__((target("avx2"))) ProductSums weighAvx2(const uchar* frames, qint64 count,
                                                      quint32 place) {
    constexpr int Step = 16;
    const __m256i step = _mm256_set1_epi64x(Step);
    __m256i even = _mm256_add_epi64(_mm256_set1_epi64x(place), _mm256_setr_epi64x(0, 2, 4, 6));
    __m256i odd = _mm256_add_epi64(even, _mm256_set1_epi64x(1));
    __m256i nextEven = _mm256_add_epi64(even, _mm256_set1_epi64x(8));
    __m256i nextOdd = _mm256_add_epi64(even, _mm256_set1_epi64x(9));
    __m256i sumEven = _mm256_setzero_si256(), sumOdd = sumEven;
    __m256i sumNextEven = sumEven, sumNextOdd = sumEven;
    qint64 i = 0;
    for (; i + Step <= count; i += Step) {
        const auto* at = reinterpret_cast<const __m256i*>(frames + 4 * i);
        const __m256i words = _mm256_loadu_si256(at), nextWords = _mm256_loadu_si256(at + 1);
        sumEven = _mm256_add_epi32(sumEven, _mm256_mul_epu32(words, even));
        sumOdd = _mm256_add_epi32(sumOdd, _mm256_mul_epu32(_mm256_srli_epi64(words, 32), odd));
        sumNextEven = _mm256_add_epi32(sumNextEven, _mm256_mul_epu32(nextWords, nextEven));
        sumNextOdd = _mm256_add_epi32(sumNextOdd,
                                      _mm256_mul_epu32(_mm256_srli_epi64(nextWords, 32), nextOdd));
        even = _mm256_add_epi64(even, step);
        odd = _mm256_add_epi64(odd, step);
        nextEven = _mm256_add_epi64(nextEven, step);
        nextOdd = _mm256_add_epi64(nextOdd, step);
    }
    alignas(32) quint32 lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes),
                       _mm256_add_epi32(_mm256_add_epi32(sumEven, sumOdd),
                                        _mm256_add_epi32(sumNextEven, sumNextOdd)));
    return addLanes(weighScalar(frames + 4 * i, count - i, place + quint32(i)), lanes, 8);
}

// GCC 12's AVX-512 intrinsics start from a vector it then calls uninitialized.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) ProductSums weighAvx512(const uchar* frames, qint64 count,
                                                           quint32 place) {
    constexpr int Step = 32;
    const __m512i step = _mm512_set1_epi64(Step);
    __m512i even =
        _mm512_add_epi64(_mm512_set1_epi64(place), _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14));
    __m512i odd = _mm512_add_epi64(even, _mm512_set1_epi64(1));
    __m512i nextEven = _mm512_add_epi64(even, _mm512_set1_epi64(16));
    __m512i nextOdd = _mm512_add_epi64(even, _mm512_set1_epi64(17));
    __m512i sumEven = _mm512_setzero_si512(), sumOdd = sumEven;
    __m512i sumNextEven = sumEven, sumNextOdd = sumEven;
    qint64 i = 0;
    for (; i + Step <= count; i += Step) {
        const uchar* at = frames + 4 * i;
        const __m512i words = _mm512_loadu_si512(at), nextWords = _mm512_loadu_si512(at + 64);
        sumEven = _mm512_add_epi32(sumEven, _mm512_mul_epu32(words, even));
        sumOdd = _mm512_add_epi32(sumOdd, _mm512_mul_epu32(_mm512_srli_epi64(words, 32), odd));
        sumNextEven = _mm512_add_epi32(sumNextEven, _mm512_mul_epu32(nextWords, nextEven));
        sumNextOdd = _mm512_add_epi32(sumNextOdd,
                                      _mm512_mul_epu32(_mm512_srli_epi64(nextWords, 32), nextOdd));
        even = _mm512_add_epi64(even, step);
        odd = _mm512_add_epi64(odd, step);
        nextEven = _mm512_add_epi64(nextEven, step);
        nextOdd = _mm512_add_epi64(nextOdd, step);
    }
    alignas(64) quint32 lanes[16];
    _mm512_store_si512(lanes, _mm512_add_epi32(_mm512_add_epi32(sumEven, sumOdd),
                                               _mm512_add_epi32(sumNextEven, sumNextOdd)));
    return addLanes(weighScalar(frames + 4 * i, count - i, place + quint32(i)), lanes, 16);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

} // namespace

VectorWidth widestVectors() {
#ifdef QUELTA_X86_VECTORS
    static const VectorWidth widest = __builtin_cpu_supports("avx512f") ? VectorWidth::Avx512
                                      : __builtin_cpu_supports("avx2")  ? VectorWidth::Avx2
                                                                        : VectorWidth::Scalar;
    return widest;
#else
    return VectorWidth::Scalar;
#endif
}

ProductSums weighFrames(const uchar* frames, qint64 count, quint32 place, VectorWidth width) {
    Q_ASSERT(width <= widestVectors());
#ifdef QUELTA_X86_VECTORS
    if (width == VectorWidth::Avx512)
        return weighAvx512(frames, count, place);
    if (width == VectorWidth::Avx2)
        return weighAvx2(frames, count, place);
#endif
    return weighScalar(frames, count, place);
}
