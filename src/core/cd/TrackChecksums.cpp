#include "core/cd/TrackChecksums.h"

#include <QtEndian>
#include <zlib.h>

namespace {
constexpr qint64 SkippedFrames = 5 * TrackChecksums::FramesPerSector;
}

TrackChecksums::TrackChecksums(qint64 frames, bool firstTrack, bool lastTrack)
    : firstCounted_(firstTrack ? SkippedFrames : 1),
      lastCounted_(lastTrack ? frames - SkippedFrames : frames), crc_(::crc32(0, nullptr, 0)) {}

void TrackChecksums::add(const char* samples, qint64 bytes) {
    const auto* data = reinterpret_cast<const uchar*>(samples);
    for (qint64 left = bytes; left > 0;) { // zlib takes at most 4 GB at once
        const uInt run = uInt(qMin<qint64>(left, 1 << 30));
        crc_ = quint32(::crc32(crc_, data + (bytes - left), run));
        left -= run;
    }
    for (qint64 at = 0; at + 4 <= bytes; at += 4) {
        const qint64 place = ++position_;
        if (place < firstCounted_ || place > lastCounted_)
            continue;
        const quint64 product = quint64(qFromLittleEndian<quint32>(data + at)) * quint64(place);
        v1_ += quint32(product);
        v2_ += quint32(product) + quint32(product >> 32);
    }
}
