/*
 * Finds a read offset by computing the CRC32 of a track-length window at each frame shift across a
 * span of 2 × maxShift frames, in one pass over the samples. add() takes the samples in order,
 * CRCs the first window directly, and keeps the bytes that leave and enter as the window moves.
 * Once the input reaches the end of the last window, slide() rolls the CRC on a byte at a time
 * into crcs_. offsetMatching then compares those CRCs with a known one.
 */
#include "core/cd/ReadOffsetSearch.h"

#include <array>
#include <zlib.h>

// With maxShift 5 the edges span 10 frames' bytes, giving windows that start at frames 0 through
// 10; firstCrc_ starts from zlib's initial CRC.
ReadOffsetSearch::ReadOffsetSearch(qint64 trackFrames, int maxShift)
    : windowBytes_(trackFrames * FrameBytes), edgeBytes_(qint64{2} * maxShift * FrameBytes),
      maxShift_(maxShift), firstCrc_(quint32(::crc32(0, nullptr, 0))) {}

void ReadOffsetSearch::add(const char* samples, qint64 bytes) {
    // Copies the part of this chunk that falls in [edgeStart, edgeStart + edgeBytes_), so chunks
    // of any size can straddle an edge.
    const auto keep = [&](QByteArray& edge, qint64 edgeStart) {
        const qint64 from = qMax(position_, edgeStart);
        const qint64 to = qMin(position_ + bytes, edgeStart + edgeBytes_);
        if (to > from)
            edge.append(samples + (from - position_), to - from);
    };
    keep(leaving_, 0);
    keep(entering_, windowBytes_);
    // Only bytes before windowBytes_ feed the first window's CRC: with a window of 100 bytes,
    // position 90 and a chunk of 30, that is 10.
    const qint64 inWindow = qBound<qint64>(0, windowBytes_ - position_, bytes);
    for (qint64 done = 0; done < inWindow;) { // zlib takes at most 4 GB at once
        const uInt run = uInt(qMin<qint64>(inWindow - done, 1 << 30));
        firstCrc_ =
            quint32(::crc32(firstCrc_, reinterpret_cast<const Bytef*>(samples + done), run));
        done += run;
    }
    position_ += bytes;
    if (position_ == windowBytes_ + edgeBytes_)
        slide();
}

// crc32(b1..bL+1) = crc32_combine(crc32(b1), crc32(b2..bL+1), L), so the
// window one byte on has the CRC32 of the longer run with the leaving
// byte's share, shifted over L bytes, taken out again.
void ReadOffsetSearch::slide() {
    // Computed once for the whole slide: the operator that shifts a CRC over windowBytes_ bytes,
    // applied below to each of the 256 possible leaving bytes.
    const uLong shiftOverWindow = ::crc32_combine_gen64(windowBytes_);
    std::array<quint32, 256> leavingShare;
    for (int byte = 0; byte < 256; ++byte) {
        const Bytef value = Bytef(byte);
        leavingShare[byte] = quint32(::crc32_combine_op(::crc32(0, &value, 1), 0, shiftOverWindow));
    }
    crcs_.reserve(2 * maxShift_ + 1);
    quint32 crc = firstCrc_;
    for (qint64 at = 0;; ++at) {
        // Records a CRC at each frame boundary, from the first window to the last, 2 × maxShift +
        // 1 in all, as reserved.
        if (at % FrameBytes == 0)
            crcs_.append(crc);
        if (at == edgeBytes_)
            break;
        const Bytef entering = Bytef(entering_[at]);
        // Appends the entering byte, then XORs out the leaving byte's share, now shifted over the
        // whole window.
        crc = quint32(::crc32(crc, &entering, 1)) ^ leavingShare[uchar(leaving_[at])];
    }
}

std::optional<int> ReadOffsetSearch::offsetMatching(quint32 crc, int expected) const {
    std::optional<int> nearest;
    // Until slide() has run there are no CRCs, so no offset matches.
    if (crcs_.isEmpty())
        return nearest;
    // The comparison is strict, so of two equally near matches the one found first, the more
    // negative, wins.
    for (int offset = -maxShift_; offset <= maxShift_; ++offset)
        if (crcAt(offset) == crc &&
            (!nearest || qAbs(offset - expected) < qAbs(*nearest - expected)))
            nearest = offset;
    return nearest;
}
