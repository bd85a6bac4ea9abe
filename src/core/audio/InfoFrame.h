#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <span>

// LAME's information frame (the "Info" header with LAME's extension), which
// opens the stream with its length, seek table and checksums.

// CRC-16 as the information frame uses it (polynomial 0x8005, reflected,
// starting at 0), continued from `crc`.
quint16 infoCrc16(std::span<const uint8_t> bytes, quint16 crc = 0);
// The CRC of A followed by B, from the CRC of each and B's length.
quint16 combineInfoCrc16(quint16 crcA, quint16 crcB, qint64 lengthB);

// The seek table that LAME writes for `frames` frames of `kbps`.
std::array<uint8_t, 100> cbrSeekTable(qint64 frames, int kbps);

struct StreamTotals {
    qint64 frames = 0;    // audio frames, after the information frame
    qint64 bytes = 0;     // the whole file
    quint16 musicCrc = 0; // of every byte after the information frame
    int kbps = 0;
};

// Rewrites `frame`, an information frame LAME made for part of a stream, with
// the totals of the whole stream: frame and byte counts, seek table, music
// length and CRC, and its own CRC. False if `frame` is not one.
bool completeInfoFrame(std::span<uint8_t> frame, const StreamTotals& totals);
