#pragma once

#include <QtGlobal>

// The checksums of one ripped track, taken from its samples as they are read
// (no second pass): the CRC32 of all its sample bytes, and the AccurateRip
// sums v1 and v2. AccurateRip weighs each stereo frame (a 32-bit
// little-endian word) by its place in the track, counted from 1, and leaves
// out the first five sectors of the disc's first track and the last five of
// its last track, which drives with a read offset cannot all reach.
class TrackChecksums {
  public:
    static constexpr qint64 FramesPerSector = 588;

    TrackChecksums(qint64 frames, bool firstTrack, bool lastTrack);

    // The next samples of the track; `bytes` a multiple of 4.
    void add(const char* samples, qint64 bytes);

    quint32 crc32() const { return crc_; }
    quint32 accurateRipV1() const { return v1_; }
    quint32 accurateRipV2() const { return v2_; }

  private:
    void addSlice(const uchar* data, qint64 bytes);

    qint64 firstCounted_;
    qint64 lastCounted_;
    qint64 position_ = 0; // frames taken so far
    quint32 crc_ = 0;
    quint32 v1_ = 0;
    quint32 v2_ = 0;
};
