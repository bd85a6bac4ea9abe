#include "core/cd/TrackChecksums.h"

#include <QtEndian>
#include <zlib.h>

namespace {
constexpr qint64 SkippedFrames = 5 * TrackChecksums::FramesPerSector;
}

TrackChecksums::TrackChecksums(qint64 frames, bool firstTrack, bool lastTrack)
    : firstCounted_(firstTrack ? SkippedFrames : 1),
      lastCounted_(lastTrack ? frames - SkippedFrames : frames), crc_(::crc32(0, nullptr, 0)) {}

// The sums are kept in locals: the samples are chars, which may alias the
// members, and would make the compiler store them after every frame.
void TrackChecksums::add(const char* samples, qint64 bytes) {
    const auto* data = reinterpret_cast<const uchar*>(samples);
    for (qint64 left = bytes; left > 0;) { // zlib takes at most 4 GB at once
        const uInt run = uInt(qMin<qint64>(left, 1 << 30));
        crc_ = quint32(::crc32(crc_, data + (bytes - left), run));
        left -= run;
    }
    const qint64 first = position_ + 1; // the place of the first frame given here
    position_ += bytes / 4;
    quint32 v1 = v1_;
    quint32 v2 = v2_;
    for (qint64 place = qMax(first, firstCounted_); place <= qMin(position_, lastCounted_);
         ++place) {
        const quint64 product =
            quint64(qFromLittleEndian<quint32>(data + 4 * (place - first))) * quint64(place);
        v1 += quint32(product);
        v2 += quint32(product) + quint32(product >> 32);
    }
    v1_ = v1;
    v2_ = v2;
}
