#pragma once

#include "core/ComponentError.h"

#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The layout of one MPEG Layer III frame: what a splice of two encoders'
// streams needs to know about it.
struct Mp3Frame {
    int size = 0;          // the whole frame, header included
    int sideInfoAt = 0;    // where the side information starts (after header and CRC)
    int headerBytes = 0;   // header, CRC and side information: the main-data area follows
    bool mpeg1 = true;     // main_data_begin has 9 bits (MPEG-1) or 8 (MPEG-2 and 2.5)
    int mainDataBegin = 0; // bytes of this frame's main data held in earlier frames
    int mainDataBits = 0;  // scale factors and Huffman code of all granules and channels

    int areaBytes() const { return size - headerBytes; }
};

// The size of the Layer III frame whose header starts `bytes`, or 0 if no
// such header is there.
int mp3FrameSize(std::span<const uint8_t> bytes);
// The frame at the start of `bytes`, if a whole Layer III frame is there.
std::optional<Mp3Frame> parseMp3Frame(std::span<const uint8_t> bytes);

// Consecutive frames of one stream, numbered from `first`, held in memory
// with the byte offset they have in the finished file.
class FrameRun {
  public:
    FrameRun(qint64 first, qint64 firstOffset) : first_(first), firstOffset_(firstOffset) {}

    void append(std::span<const uint8_t> frame, const Mp3Frame& layout);

    qint64 first() const { return first_; }
    qint64 end() const { return first_ + static_cast<qint64>(frames_.size()); }
    bool holds(qint64 frame) const { return frame >= first_ && frame < end(); }
    const Mp3Frame& frame(qint64 frame) const { return frames_.at(index(frame)); }
    qint64 offsetOf(qint64 frame) const;
    // The bytes of frames [from, to), which lie back to back.
    std::span<const uint8_t> bytes(qint64 from, qint64 to) const;

    // The main data of `frame`, gathered from the areas of the frames before it
    // (its main_data_begin) and its own, without the unused bits of its last byte.
    std::vector<uint8_t> mainData(qint64 frame) const;
    // The last `count` main-data bytes before `frame`.
    std::vector<uint8_t> reservoirBefore(qint64 frame, int count) const;

  private:
    std::size_t index(qint64 frame) const { return static_cast<std::size_t>(frame - first_); }
    std::size_t byteAt(qint64 frame) const {
        return static_cast<std::size_t>(starts_.at(index(frame)));
    }
    // The positions of the last `count` main-data bytes before `frame`, in order.
    std::vector<std::size_t> reservoirPositions(qint64 frame, int count) const;

    qint64 first_;
    qint64 firstOffset_;
    std::vector<uint8_t> bytes_;
    std::vector<Mp3Frame> frames_;
    std::vector<qint64> starts_; // of each frame in bytes_
};

// What a splice of encoders' frames throws when they do not fit together.
ComponentError spliceFailure(const QString& what);

// Whether frame `frame` decodes alike in both runs: the same header, the same
// side information apart from main_data_begin, and the same main data.
bool decodesAlike(const FrameRun& a, const FrameRun& b, qint64 frame);
