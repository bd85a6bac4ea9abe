/*
 * Writes a 16-bit PCM RIFF WAVE file onto a QIODevice. The constructor builds the optional
 * LIST/INFO chunk from the tags once and writes a header with a data size of zero. append()
 * streams raw sample bytes and counts them. finish() seeks back and rewrites the header, which has
 * the same length, with the real sizes.
 */
#include "core/audio/WavWriter.h"

#include <QDataStream>

namespace {

// Chunk sizes are 32-bit, so callers keep `size` within 0xFFFFFFFF.
void writeChunkHeader(QDataStream& out, const char* id, qint64 size) {
    out.writeRawData(id, 4);
    out << static_cast<quint32>(size);
}

// The LIST/INFO chunk of `tags`: each field that is not empty as a
// zero-terminated UTF-8 text, padded to an even size.
QByteArray infoChunk(const SongTags& tags) {
    // Tags are bound by reference, so the fields cost no copies while the chunk is built.
    const std::pair<const char*, const QString&> fields[] = {
        {"INAM", tags.title},   {"IART", tags.artist}, {"IPRD", tags.album}, {"ICRD", tags.year},
        {"ICMT", tags.comment}, {"IGNR", tags.genre},  {"ITRK", tags.track}};
    QByteArray entries;
    QDataStream out(&entries, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (const auto& [id, text] : fields) {
        if (text.isEmpty())
            continue;
        // The terminating NUL counts in the entry's size.
        QByteArray value = text.toUtf8() + '\0';
        // The size is written before padding, so the pad byte is not counted: "Ab" becomes 3
        // bytes, is recorded as 3 and takes 4.
        writeChunkHeader(out, id, value.size());
        if (value.size() % 2 != 0)
            value += '\0';
        out.writeRawData(value.constData(), static_cast<int>(value.size()));
    }
    // No non-empty tag means no LIST chunk at all; info_ is then empty and adds nothing to the
    // header or its sizes.
    if (entries.isEmpty())
        return {};
    QByteArray chunk;
    QDataStream list(&chunk, QIODevice::WriteOnly);
    list.setByteOrder(QDataStream::LittleEndian);
    // The LIST size covers the "INFO" id and the entries that follow it.
    writeChunkHeader(list, "LIST", 4 + entries.size());
    list.writeRawData("INFO", 4);
    list.writeRawData(entries.constData(), static_cast<int>(entries.size()));
    return chunk;
}

} // namespace

WavWriter::WavWriter(QIODevice& output, int sampleRate, int channels, const SongTags& tags)
    : output_(output), sampleRate_(sampleRate), channels_(channels), info_(infoChunk(tags)) {
    // A placeholder with zero samples. Its length never changes, so the samples written after it
    // stay in place when finish() rewrites it.
    output_.write(header());
}

bool WavWriter::append(const char* samples, qint64 bytes) {
    // The limit leaves room for the LIST chunk, so 36 + info + data never passes the 32-bit RIFF
    // size.
    if (dataBytes_ + bytes > MaxDataBytes - info_.size())
        return false;
    output_.write(samples, bytes);
    dataBytes_ += bytes;
    return true;
}

void WavWriter::finish() {
    // The rewrite lands exactly over the first header; this needs a device that can seek.
    output_.seek(0);
    output_.write(header());
}

QByteArray WavWriter::header() const {
    const quint16 bytesPerFrame = static_cast<quint16>(channels_ * 2);
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // 36 counts "WAVE" (4), the fmt chunk with its header (8 + 16) and the data chunk header (8).
    writeChunkHeader(out, "RIFF", 36 + info_.size() + dataBytes_);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt body is format 1 (PCM), the channels, the rate, the byte rate and the block align.
    // At 44100 Hz stereo that gives 4 bytes per frame and 176400 bytes per second.
    out << quint32{16} << quint16{1} << static_cast<quint16>(channels_)
        << static_cast<quint32>(sampleRate_) << static_cast<quint32>(sampleRate_ * bytesPerFrame)
        << bytesPerFrame << quint16{16};
    out.writeRawData(info_.constData(), static_cast<int>(info_.size()));
    writeChunkHeader(out, "data", dataBytes_);
    return header;
}
