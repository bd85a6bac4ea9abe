#include "core/audio/InfoFrame.h"

#include "core/audio/Mp3Frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// After "Info": flags, frame count, byte count, seek table, quality; then
// LAME's extension.
constexpr std::size_t FrameCountAt = 8;
constexpr std::size_t ByteCountAt = 12;
constexpr std::size_t SeekTableAt = 16;
constexpr std::size_t ExtensionAt = 120;
constexpr std::size_t MusicLengthAt = ExtensionAt + 28;
constexpr std::size_t MusicCrcAt = ExtensionAt + 32;
constexpr std::size_t TagCrcAt = ExtensionAt + 34;
constexpr uint32_t AllFields = 0x0F;

using Crc16Matrix = std::array<quint16, 16>; // column j: the image of bit j

quint16 transformed(const Crc16Matrix& matrix, quint16 value) {
    quint16 result = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (value >> bit & 1)
            result ^= matrix[bit];
    return result;
}

Crc16Matrix multiply(const Crc16Matrix& a, const Crc16Matrix& b) { // a after b
    Crc16Matrix product{};
    for (int bit = 0; bit < 16; ++bit)
        product[bit] = transformed(a, b[bit]);
    return product;
}

void put32(std::span<uint8_t> at, qint64 value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void put16(std::span<uint8_t> at, quint16 value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

uint32_t get32(std::span<const uint8_t> at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}
} // namespace

quint16 infoCrc16(std::span<const uint8_t> bytes, quint16 crc) {
    static const auto table = [] {
        std::array<quint16, 256> entries{};
        for (unsigned i = 0; i < 256; ++i) {
            auto entry = static_cast<quint16>(i);
            for (int bit = 0; bit < 8; ++bit)
                entry = (entry & 1) ? static_cast<quint16>(entry >> 1 ^ 0xA001) : entry >> 1;
            entries[i] = entry;
        }
        return entries;
    }();
    for (const uint8_t byte : bytes)
        crc = static_cast<quint16>(crc >> 8 ^ table[(crc ^ byte) & 0xFF]);
    return crc;
}

// The CRC starts at 0 and has no final step, so it is linear: the CRC of A
// then B is A's CRC carried through |B| zero bytes, xor B's CRC. Carrying
// through n zero bytes is a 16 x 16 matrix over GF(2) to the power n.
quint16 combineInfoCrc16(quint16 crcA, quint16 crcB, qint64 lengthB) {
    static const uint8_t zero[1] = {0};
    Crc16Matrix power{};
    Crc16Matrix base{};
    for (int bit = 0; bit < 16; ++bit) {
        power[bit] = static_cast<quint16>(1u << bit);
        base[bit] = infoCrc16(zero, static_cast<quint16>(1u << bit));
    }
    for (; lengthB > 0; lengthB >>= 1, base = multiply(base, base))
        if (lengthB & 1)
            power = multiply(base, power);
    return transformed(power, crcA) ^ crcB;
}

// LAME samples the running sum of frame bit rates into a 400-entry bag that
// keeps every other entry whenever it fills, then reads the table off the bag
// (in single precision, as LAME does).
std::array<uint8_t, 100> cbrSeekTable(qint64 frames, int kbps) {
    constexpr int BagSize = 400;
    std::vector<int> bag(BagSize);
    int filled = 0;
    int want = 1;
    int seen = 0;
    int sum = 0;
    for (qint64 frame = 0; frame < frames; ++frame) {
        sum += kbps;
        if (++seen < want)
            continue;
        if (filled < BagSize) {
            bag[filled++] = sum;
            seen = 0;
        }
        if (filled == BagSize) {
            for (int i = 1; i < BagSize; i += 2)
                bag[i / 2] = bag[i];
            want *= 2;
            filled /= 2;
        }
    }
    std::array<uint8_t, 100> table{};
    if (filled == 0)
        return table;
    for (int i = 1; i < 100; ++i) {
        const float share = static_cast<float>(i) / 100.0f;
        const int index =
            std::min(static_cast<int>(std::floor(share * static_cast<float>(filled))), filled - 1);
        const auto act = static_cast<float>(bag[index]);
        const auto total = static_cast<float>(sum);
        table[i] = static_cast<uint8_t>(std::min(static_cast<int>(256. * act / total), 255));
    }
    return table;
}

bool completeInfoFrame(std::span<uint8_t> frame, const StreamTotals& totals) {
    const auto layout = parseMp3Frame(frame);
    if (!layout)
        return false;
    const auto info = frame.subspan(static_cast<std::size_t>(layout->headerBytes));
    if (info.size() < TagCrcAt + 2 || std::memcmp(info.data(), "Info", 4) != 0 ||
        get32(info.subspan(4)) != AllFields)
        return false;
    put32(info.subspan(FrameCountAt), totals.frames);
    put32(info.subspan(ByteCountAt), totals.bytes);
    const auto table = cbrSeekTable(totals.frames, totals.kbps);
    std::ranges::copy(table, info.begin() + SeekTableAt);
    put32(info.subspan(MusicLengthAt), totals.bytes);
    put16(info.subspan(MusicCrcAt), totals.musicCrc);
    const auto tagBytes = static_cast<std::size_t>(layout->headerBytes) + TagCrcAt;
    put16(info.subspan(TagCrcAt), infoCrc16(frame.first(tagBytes)));
    return true;
}
