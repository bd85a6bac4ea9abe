/*
 * Reads MPEG Layer III headers and side information so that frames from two encoders can be
 * compared and joined. parseMp3Frame builds on mp3FrameSize to record where the side information
 * and main-data area lie, the main_data_begin back-reference and the total main-data bits.
 * FrameRun stores appended frames back to back with their layouts. It rebuilds a frame's main data
 * by following main_data_begin back into earlier frames' areas, which lets decodesAlike compare a
 * frame across two runs wherever each encoder put its bit reservoir.
 */
#include "core/audio/Mp3Frames.h"

#include "core/ComponentError.h"

#include <algorithm>

namespace {
constexpr int Mpeg1 = 3;
constexpr int Reserved = 1;
constexpr int LayerIII = 1;

// `index` is the four-bit bitrate field; indexes 0 and 15 give 0, which mp3FrameSize rejects, and
// MPEG-2 and 2.5 share one Layer III table.
int bitRateKbps(int version, int index) {
    static constexpr int mpeg1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                      112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int mpeg2[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                      64, 80, 96, 112, 128, 144, 160, 0};
    return version == Mpeg1 ? mpeg1[index] : mpeg2[index];
}

int sampleRate(int version, int index) {
    static constexpr int mpeg1[4] = {44100, 48000, 32000, 0};
    // MPEG-2 halves and MPEG 2.5 quarters the MPEG-1 rates, so index 0 gives 44100, 22050 or 11025
    // Hz; index 3 gives 0 for every version.
    const int divisor = version == Mpeg1 ? 1 : version == 2 ? 2 : 4;
    return mpeg1[index] / divisor;
}

class BitReader {
  public:
    explicit BitReader(const uint8_t* bits) : bits_(bits) {}
    // Reads `count` bits, most significant first; the caller must ensure they exist, which
    // parseMp3Frame does by checking headerBytes against the frame size.
    int take(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i, ++at_)
            value = value << 1 | (bits_[at_ / 8] >> (7 - at_ % 8) & 1);
        return value;
    }
    void skip(int count) { at_ += count; }

  private:
    const uint8_t* bits_;
    int at_ = 0;
};

} // namespace

ComponentError spliceFailure(const QString& what) {
    return ComponentError(
        QStringLiteral("The MP3 encoder's frames cannot be joined: %1.").arg(what));
}

int mp3FrameSize(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return 0;
    const int version = bytes[1] >> 3 & 3;
    const int layer = bytes[1] >> 1 & 3;
    const int kbps = bitRateKbps(version, bytes[2] >> 4);
    const int rate = sampleRate(version, bytes[2] >> 2 & 3);
    if (version == Reserved || layer != LayerIII || kbps == 0 || rate == 0)
        return 0;
    const bool padded = bytes[2] >> 1 & 1;
    return (version == Mpeg1 ? 144000 : 72000) * kbps / rate + (padded ? 1 : 0);
}

std::optional<Mp3Frame> parseMp3Frame(std::span<const uint8_t> bytes) {
    Mp3Frame frame;
    frame.size = mp3FrameSize(bytes);
    if (frame.size == 0 || bytes.size() < static_cast<std::size_t>(frame.size))
        return std::nullopt;
    frame.mpeg1 = (bytes[1] >> 3 & 3) == Mpeg1;
    const bool mono = (bytes[3] >> 6) == 3;
    const int channels = mono ? 1 : 2;
    const int granules = frame.mpeg1 ? 2 : 1;
    const int sideInfoBytes = frame.mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    frame.sideInfoAt = (bytes[1] & 1) ? 4 : 6; // a CRC follows the header when the bit is clear
    frame.headerBytes = frame.sideInfoAt + sideInfoBytes;
    if (frame.headerBytes > frame.size)
        return std::nullopt;

    BitReader side(bytes.data() + frame.sideInfoAt);
    frame.mainDataBegin = side.take(frame.mpeg1 ? 9 : 8);
    // MPEG-1 has 5 (mono) or 3 private bits plus 4 scfsi bits per channel; MPEG-2 and 2.5 have one
    // private bit per channel and no scfsi.
    side.skip(frame.mpeg1 ? (mono ? 5 : 3) + 4 * channels : channels); // private bits, scfsi
    // Entries run granule by granule, one per channel, all of equal length; the first 12 bits of
    // each (part2_3_length) add up to the main-data bits.
    for (int granule = 0; granule < granules * channels; ++granule) {
        frame.mainDataBits += side.take(12);
        side.skip(frame.mpeg1 ? 47 : 51); // the rest of the granule's side information
    }
    return frame;
}

void FrameRun::append(std::span<const uint8_t> frame, const Mp3Frame& layout) {
    // The offset is taken before the copy, so frame k occupies [starts_[k], starts_[k+1]); callers
    // must append consecutive frames in order.
    starts_.push_back(static_cast<qint64>(bytes_.size()));
    frames_.push_back(layout);
    bytes_.insert(bytes_.end(), frame.begin(), frame.end());
}

qint64 FrameRun::offsetOf(qint64 frame) const {
    // end() maps to the byte just past the last held frame, so bytes(from, end()) works; any other
    // frame outside the run throws from starts_.at.
    return firstOffset_ +
           (frame == end() ? static_cast<qint64>(bytes_.size()) : starts_.at(index(frame)));
}

std::span<const uint8_t> FrameRun::bytes(qint64 from, qint64 to) const {
    const auto begin = static_cast<std::size_t>(offsetOf(from) - firstOffset_);
    const auto finish = static_cast<std::size_t>(offsetOf(to) - firstOffset_);
    return std::span(bytes_).subspan(begin, finish - begin);
}

std::vector<std::size_t> FrameRun::reservoirPositions(qint64 frame, int count) const {
    std::vector<std::size_t> positions;
    // Walks back from the frame before `frame`, taking the last bytes of each earlier main-data
    // area, never headers or side information. For example, count 10 with a previous area of 6
    // bytes takes those 6, then the last 4 of the area before; positions are gathered newest
    // first.
    for (qint64 earlier = frame; count > 0 && earlier-- > first_;) {
        const Mp3Frame& layout = frames_[index(earlier)];
        const int take = std::min(count, layout.areaBytes());
        const std::size_t areaEnd = byteAt(earlier) + static_cast<std::size_t>(layout.size);
        for (int i = 0; i < take; ++i)
            positions.push_back(areaEnd - 1 - static_cast<std::size_t>(i));
        count -= take;
    }
    if (count > 0)
        throw spliceFailure(QStringLiteral("the bit reservoir reaches before the frames held"));
    std::ranges::reverse(positions);
    return positions;
}

std::vector<uint8_t> FrameRun::reservoirBefore(qint64 frame, int count) const {
    std::vector<uint8_t> reservoir;
    for (const std::size_t position : reservoirPositions(frame, count))
        reservoir.push_back(bytes_[position]);
    return reservoir;
}

std::vector<uint8_t> FrameRun::mainData(qint64 frame) const {
    const Mp3Frame& layout = this->frame(frame);
    const auto bytes = static_cast<std::size_t>((layout.mainDataBits + 7) / 8);
    std::vector<uint8_t> data = reservoirBefore(frame, layout.mainDataBegin);
    const auto area = bytes_.begin() + static_cast<qint64>(byteAt(frame)) + layout.headerBytes;
    // The own area supplies only what the reservoir did not, up to its whole size; when the
    // reservoir already covers everything, own is 0 and the resize drops the surplus.
    const auto own = std::min(bytes - std::min(bytes, data.size()),
                              static_cast<std::size_t>(layout.areaBytes()));
    data.insert(data.end(), area, area + static_cast<qint64>(own));
    if (data.size() < bytes)
        throw spliceFailure(QStringLiteral("a frame's main data runs past its end"));
    data.resize(bytes);
    // Clears the unused low bits of the last byte so leftovers cannot affect comparison: with 1001
    // bits, 126 bytes remain and 0xFF << 7 keeps only the top bit.
    if (const int unused = (8 - layout.mainDataBits % 8) % 8; unused > 0)
        data.back() &= static_cast<uint8_t>(0xFF << unused);
    return data;
}

bool decodesAlike(const FrameRun& a, const FrameRun& b, qint64 frame) {
    const Mp3Frame& x = a.frame(frame);
    const Mp3Frame& y = b.frame(frame);
    if (x.size != y.size || x.headerBytes != y.headerBytes)
        return false;
    auto headerA = a.bytes(frame, frame + 1).first(static_cast<std::size_t>(x.headerBytes));
    auto headerB = b.bytes(frame, frame + 1).first(static_cast<std::size_t>(y.headerBytes));
    // The header and side information are copied so main_data_begin can be zeroed in both, since
    // it differs with each encoder's reservoir use; MPEG-1's ninth bit is the top bit of the next
    // byte.
    std::vector<uint8_t> sideA(headerA.begin(), headerA.end());
    std::vector<uint8_t> sideB(headerB.begin(), headerB.end());
    for (auto* side : {&sideA, &sideB}) { // main_data_begin: the first 9 or 8 bits
        (*side)[static_cast<std::size_t>(x.sideInfoAt)] = 0;
        if (x.mpeg1)
            (*side)[static_cast<std::size_t>(x.sideInfoAt) + 1] &= 0x7F;
    }
    return sideA == sideB && a.mainData(frame) == b.mainData(frame);
}
