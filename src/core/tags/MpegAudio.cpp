#include "core/tags/MpegAudio.h"

#include "core/tags/Id3v2Tag.h"

#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 SearchLimit = 1 << 20;
constexpr qint64 ReadChunk = 16 * 1024;
constexpr qint64 Id3v1Size = 128;
// The shortest and longest free-format frames searched for: 8 kbit/s at
// 48 kHz, and 640 kbit/s (libmpg123's limit) at 32 kHz.
constexpr int MinFreeLength = 24;
constexpr int MaxFreeLength = 2881;

struct Frame {
    int version = 1; // 1 for MPEG-1, 2 for MPEG-2 and 2.5
    int layer = 0;
    int bitRate = 0;
    int sampleRate = 0;
    int channelMode = 0;
    bool freeFormat = false;
    bool errorProtected = false;
    bool copyrighted = false;
    bool original = false;
    bool privateBit = false;
    int length = 0;
    int samples = 0;
};

int bitRateOf(int version, int layer, int index) {
    static constexpr int Rates[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 layer I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 II and III
    };
    const int table = version == 1 ? layer - 1 : (layer == 1 ? 3 : 4);
    return Rates[table][index - 1];
}

// The frame whose header starts at `h`. A free-format frame (no bit rate in
// its header) is taken only with `freeLength`, the length of its stream's
// frames without padding, which the distance to the next frame gives.
std::optional<Frame> parseHeader(const uchar* h, int freeLength) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int bitRateIndex = h[2] >> 4;
    const int sampleRateIndex = (h[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 15 || sampleRateIndex == 3 ||
        (bitRateIndex == 0 && freeLength == 0))
        return std::nullopt;
    Frame frame;
    frame.version = versionBits == 3 ? 1 : 2;
    frame.layer = 4 - layerBits;
    static constexpr int BaseRates[] = {44100, 48000, 32000};
    const int divisor = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 4);
    frame.sampleRate = BaseRates[sampleRateIndex] / divisor;
    frame.errorProtected = (h[1] & 1) == 0;
    frame.privateBit = (h[2] & 1) != 0;
    frame.channelMode = h[3] >> 6;
    frame.copyrighted = (h[3] & 0x08) != 0;
    frame.original = (h[3] & 0x04) != 0;
    const bool half = frame.layer == 3 && frame.version != 1;
    frame.samples = frame.layer == 1 ? 384 : (half ? 576 : 1152);
    const int slot = frame.layer == 1 ? 4 : 1;
    const int padding = ((h[2] >> 1) & 1) * slot;
    frame.freeFormat = bitRateIndex == 0;
    if (frame.freeFormat) {
        frame.length = freeLength + padding;
        frame.bitRate = static_cast<int>(
            std::lround(freeLength * 8.0 * frame.sampleRate / frame.samples / 1000));
    } else {
        frame.bitRate = bitRateOf(frame.version, frame.layer, bitRateIndex);
        const int slotCount = frame.samples / 8 / slot;
        frame.length = slotCount * frame.bitRate * 1000 / frame.sampleRate * slot + padding;
    }
    return frame;
}

bool sameStream(const Frame& a, const Frame& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate &&
           a.freeFormat == b.freeFormat;
}

// The bytes of the file from `start` on, read as far as they are asked for.
class Window {
  public:
    Window(QIODevice& file, qint64 start) : file_(file) { file_.seek(start); }

    // The `count` bytes at `offset` from the start, or nullptr past the end.
    const uchar* at(qint64 offset, qint64 count) {
        while (offset + count > data_.size()) {
            const QByteArray more = file_.read(std::max(ReadChunk, offset + count - data_.size()));
            if (more.isEmpty())
                return nullptr;
            data_ += more;
        }
        return reinterpret_cast<const uchar*>(data_.constData()) + offset;
    }

  private:
    QIODevice& file_;
    QByteArray data_;
};

// The audio of the file as the search reads it: the window, and where the
// audio ends in it.
struct Audio {
    Window& window;
    qint64 end;

    // The frame whose header starts at `at` (4 bytes before the end at least),
    // of a stream with `freeLength` for its free-format frames.
    std::optional<Frame> frameAt(qint64 at, int freeLength) {
        const uchar* header = at + 4 <= end ? window.at(at, 4) : nullptr;
        return header ? parseHeader(header, freeLength) : std::nullopt;
    }

    // The length without padding of the free-format frames of the stream
    // whose first frame starts at `at`: the distance to the next header of
    // the same stream, less the padding. 0 when the frame has a bit rate or
    // no such header follows.
    int freeLengthAt(qint64 at) {
        const uchar* first = at + 4 <= end ? window.at(at, 4) : nullptr;
        const std::optional<Frame> probe = first ? parseHeader(first, MinFreeLength) : std::nullopt;
        if (!probe || !probe->freeFormat)
            return 0;
        const int padding = probe->length - MinFreeLength;
        for (int distance = MinFreeLength; distance <= MaxFreeLength; ++distance) {
            const uchar* next = at + distance + 4 <= end ? window.at(at + distance, 4) : nullptr;
            if (!next)
                return 0;
            first = window.at(at, 4); // the window may have moved
            if (next[0] == first[0] && next[1] == first[1] && (next[2] & 0xFC) == (first[2] & 0xFC))
                return distance - padding;
        }
        return 0;
    }
};

quint32 bigEndian(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// A frame is real when it is whole and the header of the next frame of its
// stream follows it, as libmpg123 requires of a stream's first frame; and
// when the frame after that belongs to the same stream too, unless the audio
// ends (or is cut) before it.
bool confirmed(Audio& audio, qint64 at, const Frame& first, int freeLength) {
    qint64 next = at + first.length;
    if (next > audio.end)
        return false;
    for (int more = 0; more < 2; ++more) {
        if (more > 0 && next >= audio.end)
            return true;
        const std::optional<Frame> frame = audio.frameAt(next, freeLength);
        if (!frame || !sameStream(*frame, first))
            return false;
        next += frame->length;
    }
    return true;
}

// The frame and byte counts of the information frame an encoder puts before
// the audio: Xing (Info for a constant rate) or VBRI.
struct InformationFrame {
    bool present = false;
    bool variable = false; // Xing or VBRI; Info marks a constant rate
    quint32 frames = 0;    // 0 when not given
    qint64 bytes = 0;      // 0 when not given
    bool bytesIncludeIt = false;
};

InformationFrame informationFrame(const uchar* data, const Frame& frame) {
    InformationFrame info;
    const int sideInfo =
        frame.version == 1 ? (frame.channelMode == 3 ? 17 : 32) : (frame.channelMode == 3 ? 9 : 17);
    const int xingAt = 4 + (frame.errorProtected ? 2 : 0) + sideInfo;
    constexpr int VbriAt = 4 + 32;
    const auto tagAt = [&](int at, const char* tag) {
        return at + 8 <= frame.length && std::equal(data + at, data + at + 4, tag);
    };
    if (frame.layer == 3 && (tagAt(xingAt, "Xing") || tagAt(xingAt, "Info"))) {
        info.present = true;
        info.variable = tagAt(xingAt, "Xing");
        const quint32 flags = bigEndian(data + xingAt + 4);
        const uchar* field = data + xingAt + 8;
        const int fields = ((flags & 1) ? 1 : 0) + ((flags & 2) ? 1 : 0);
        if (xingAt + 8 + 4 * fields > frame.length)
            return info;
        if (flags & 1)
            info.frames = bigEndian(field);
        if (flags & 2)
            info.bytes = bigEndian(field + ((flags & 1) ? 4 : 0));
        info.bytesIncludeIt = true; // the frame counts only the audio frames after it
    } else if (VbriAt + 18 <= frame.length && tagAt(VbriAt, "VBRI")) {
        info.present = true;
        info.variable = true;
        info.bytes = bigEndian(data + VbriAt + 10);
        info.frames = bigEndian(data + VbriAt + 14);
    }
    return info;
}

// The average bit rate of a VBR stream from its information frame `info`
// (of `infoFrame`); `audioBytes`, from the information frame to the end of
// the audio, stands in for a missing byte count.
int averageBitRate(const InformationFrame& info, const Frame& infoFrame, qint64 audioBytes) {
    if (!info.variable)
        return 0;
    qint64 bytes = info.bytes > 0 ? info.bytes : audioBytes;
    if (info.bytesIncludeIt || info.bytes == 0)
        bytes -= infoFrame.length;
    if (info.frames == 0 || bytes <= 0)
        return 0;
    const double seconds = double(info.frames) * infoFrame.samples / infoFrame.sampleRate;
    return static_cast<int>(std::lround(double(bytes) * 8 / seconds / 1000));
}

// The playing time of `audioBytes` that start with `first` (an information
// frame `info` when present) and whose first audio frame is `audio`.
double playingTime(const InformationFrame& info, const Frame& first, const Frame& audio,
                   qint64 audioBytes) {
    if (info.frames > 0)
        return double(info.frames) * audio.samples / audio.sampleRate;
    const qint64 bytes = audioBytes - (info.present ? first.length : 0);
    return double(bytes) * 8 / (audio.bitRate * 1000.0);
}

// Where the audio ends: before an ID3v1 tag, else at the end of the file.
qint64 audioEndOf(QIODevice& file) {
    const qint64 size = file.size();
    if (size >= Id3v1Size && file.seek(size - Id3v1Size) && file.read(3) == "TAG")
        return size - Id3v1Size;
    return size;
}

// The audio whose first frame, confirmed, starts at `at`: that frame, or the
// complete audio frame after it when it is an information frame.
std::optional<MpegAudio> audioFrom(Audio& audio, qint64 at, const Frame& first, int freeLength) {
    const uchar* data = audio.window.at(at, first.length);
    if (!data)
        return std::nullopt;
    const InformationFrame info = informationFrame(data, first);
    std::optional<Frame> frame = first;
    if (info.present) {
        frame = audio.frameAt(at + first.length, freeLength);
        if (!frame || at + first.length + frame->length > audio.end)
            return std::nullopt;
    }
    MpegAudio result;
    result.offset = at;
    result.layer = frame->layer;
    result.bitRate = frame->bitRate;
    result.averageBitRate = averageBitRate(info, first, audio.end - at);
    result.sampleRate = frame->sampleRate;
    result.mode = static_cast<MpegAudio::Mode>(frame->channelMode);
    result.errorProtected = frame->errorProtected;
    result.copyrighted = frame->copyrighted;
    result.original = frame->original;
    result.privateBit = frame->privateBit;
    result.seconds = playingTime(info, first, *frame, audio.end - at);
    return result;
}

} // namespace

std::optional<MpegAudio> findMpegAudio(QIODevice& file) {
    const qint64 audioEnd = audioEndOf(file);
    if (!file.seek(0))
        return std::nullopt;
    const qint64 start = Id3v2::tagSize(file.read(Id3v2::HeaderSize));
    Window window(file, start);
    Audio audio{window, audioEnd - start};
    for (qint64 at = 0; at < SearchLimit; ++at) {
        const uchar* header = window.at(at, 4);
        if (!header)
            break;
        if (header[0] != 0xFF)
            continue;
        const int freeLength = audio.freeLengthAt(at);
        const std::optional<Frame> frame = audio.frameAt(at, freeLength);
        if (!frame || !confirmed(audio, at, *frame, freeLength))
            continue;
        if (std::optional<MpegAudio> found = audioFrom(audio, at, *frame, freeLength)) {
            found->offset += start;
            found->end = audioEnd;
            return found;
        }
    }
    return std::nullopt;
}
