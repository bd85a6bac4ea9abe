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

struct Frame {
    int version = 1; // 1 for MPEG-1, 2 for MPEG-2 and 2.5
    int layer = 0;
    int bitRate = 0;
    int sampleRate = 0;
    int channelMode = 0;
    bool errorProtected = false;
    bool copyrighted = false;
    bool original = false;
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

// The frame whose header starts at `h`. Free-format frames (no bit rate) are
// not taken: their length cannot be known from the header.
std::optional<Frame> parseHeader(const uchar* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int bitRateIndex = h[2] >> 4;
    const int sampleRateIndex = (h[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 ||
        sampleRateIndex == 3)
        return std::nullopt;
    Frame frame;
    frame.version = versionBits == 3 ? 1 : 2;
    frame.layer = 4 - layerBits;
    frame.bitRate = bitRateOf(frame.version, frame.layer, bitRateIndex);
    static constexpr int BaseRates[] = {44100, 48000, 32000};
    const int divisor = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 4);
    frame.sampleRate = BaseRates[sampleRateIndex] / divisor;
    frame.errorProtected = (h[1] & 1) == 0;
    frame.channelMode = h[3] >> 6;
    frame.copyrighted = (h[3] & 0x08) != 0;
    frame.original = (h[3] & 0x04) != 0;
    const int padding = (h[2] >> 1) & 1;
    const int bits = frame.bitRate * 1000;
    if (frame.layer == 1) {
        frame.length = (12 * bits / frame.sampleRate + padding) * 4;
        frame.samples = 384;
    } else {
        const bool half = frame.layer == 3 && frame.version != 1;
        frame.length = (half ? 72 : 144) * bits / frame.sampleRate + padding;
        frame.samples = half ? 576 : 1152;
    }
    return frame;
}

bool sameStream(const Frame& a, const Frame& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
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

quint32 bigEndian(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// A frame is real when the two frames after it belong to the same stream, or
// when the audio ends before them.
bool confirmed(Window& window, qint64 at, const Frame& first, qint64 audioEnd) {
    qint64 next = at + first.length;
    for (int more = 0; more < 2; ++more) {
        if (next == audioEnd)
            return true;
        const uchar* header = window.at(next, 4);
        const std::optional<Frame> frame = header ? parseHeader(header) : std::nullopt;
        if (!frame || !sameStream(*frame, first))
            return false;
        next += frame->length;
    }
    return true;
}

// The stream's frame and byte counts from the header a VBR encoder puts into
// the first frame: Xing (but not its constant-rate twin "Info") or VBRI.
// `audioBytes` stands in for a missing byte count.
int averageBitRate(const uchar* data, const Frame& frame, qint64 audioBytes) {
    quint32 frames = 0;
    qint64 bytes = audioBytes;
    const int sideInfo =
        frame.version == 1 ? (frame.channelMode == 3 ? 17 : 32) : (frame.channelMode == 3 ? 9 : 17);
    const int xingAt = 4 + (frame.errorProtected ? 2 : 0) + sideInfo;
    constexpr int VbriAt = 4 + 32;
    if (frame.layer == 3 && xingAt + 16 <= frame.length &&
        std::equal(data + xingAt, data + xingAt + 4, "Xing")) {
        const quint32 flags = bigEndian(data + xingAt + 4);
        const uchar* field = data + xingAt + 8;
        if (!(flags & 1))
            return 0;
        frames = bigEndian(field);
        if (flags & 2)
            bytes = bigEndian(field + 4);
    } else if (VbriAt + 18 <= frame.length &&
               std::equal(data + VbriAt, data + VbriAt + 4, "VBRI")) {
        bytes = bigEndian(data + VbriAt + 10);
        frames = bigEndian(data + VbriAt + 14);
    }
    if (frames == 0 || bytes <= 0)
        return 0;
    const double seconds = double(frames) * frame.samples / frame.sampleRate;
    return static_cast<int>(std::lround(double(bytes) * 8 / seconds / 1000));
}

// Where the audio ends: before an ID3v1 tag, else at the end of the file.
qint64 audioEndOf(QIODevice& file) {
    const qint64 size = file.size();
    if (size >= Id3v1Size && file.seek(size - Id3v1Size) && file.read(3) == "TAG")
        return size - Id3v1Size;
    return size;
}

} // namespace

std::optional<MpegAudio> findMpegAudio(QIODevice& file) {
    const qint64 audioEnd = audioEndOf(file);
    if (!file.seek(0))
        return std::nullopt;
    const qint64 start = Id3v2::tagSize(file.read(Id3v2::HeaderSize));
    Window window(file, start);
    for (qint64 at = 0; at < SearchLimit; ++at) {
        const uchar* header = window.at(at, 4);
        if (!header)
            break;
        if (header[0] != 0xFF)
            continue;
        const std::optional<Frame> frame = parseHeader(header);
        if (!frame || !confirmed(window, at, *frame, audioEnd - start))
            continue;
        const uchar* data = window.at(at, frame->length);
        MpegAudio audio;
        audio.offset = start + at;
        audio.layer = frame->layer;
        audio.bitRate = frame->bitRate;
        audio.averageBitRate = data ? averageBitRate(data, *frame, audioEnd - audio.offset) : 0;
        audio.sampleRate = frame->sampleRate;
        audio.errorProtected = frame->errorProtected;
        audio.copyrighted = frame->copyrighted;
        audio.original = frame->original;
        audio.mono = frame->channelMode == 3;
        return audio;
    }
    return std::nullopt;
}
