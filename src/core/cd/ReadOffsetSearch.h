#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>

// Finds the read offset at which a track read back from a drive equals its
// source, without reading the disc once per offset tried: it is fed, once,
// the track's samples from `maxShift` frames before its first frame to
// `maxShift` frames past its end, takes the CRC32 of the first window a
// track long, and slides that window frame by frame to the other end. A
// CRC32 of a window one byte further on follows from the last one, the byte
// that enters and the byte that leaves (zlib's crc32_combine arithmetic), so
// only the first and last 2 * maxShift frames are kept.
class ReadOffsetSearch {
  public:
    static constexpr int FrameBytes = 4;

    ReadOffsetSearch(qint64 trackFrames, int maxShift);

    // The next samples of the window; `bytes` a multiple of FrameBytes.
    void add(const char* samples, qint64 bytes);

    // Once the whole window was added: the CRC32 of the track's frames as
    // read `offset` frames later (-maxShift to +maxShift).
    quint32 crcAt(int offset) const { return crcs_.at(offset + maxShift_); }
    // Of the offsets at which the CRC32 is `crc`, the one nearest to
    // `expected` (the lower of two as near); none when no offset gives it
    // or the window is not whole.
    std::optional<int> offsetMatching(quint32 crc, int expected = 0) const;

  private:
    void slide();

    qint64 windowBytes_;
    qint64 edgeBytes_; // 2 * maxShift frames
    int maxShift_;
    qint64 position_ = 0; // bytes taken so far
    quint32 firstCrc_;
    QByteArray leaving_;  // the window's first edgeBytes_: what slides out
    QByteArray entering_; // the edgeBytes_ after the first window: what slides in
    QList<quint32> crcs_; // by offset + maxShift, once slid
};
