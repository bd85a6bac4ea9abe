#include "core/audio/WavWriter.h"

#include <QDataStream>

WavWriter::WavWriter(QIODevice& output, int sampleRate, int channels)
    : output_(output), sampleRate_(sampleRate), channels_(channels) {
    output_.write(header());
}

bool WavWriter::append(const char* samples, qint64 bytes) {
    if (dataBytes_ + bytes > MaxDataBytes)
        return false;
    output_.write(samples, bytes);
    dataBytes_ += bytes;
    return true;
}

void WavWriter::finish() {
    output_.seek(0);
    output_.write(header());
}

QByteArray WavWriter::header() const {
    const quint16 bytesPerFrame = static_cast<quint16>(channels_ * 2);
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << static_cast<quint32>(36 + dataBytes_);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32{16} << quint16{1} << static_cast<quint16>(channels_)
        << static_cast<quint32>(sampleRate_) << static_cast<quint32>(sampleRate_ * bytesPerFrame)
        << bytesPerFrame << quint16{16};
    out.writeRawData("data", 4);
    out << static_cast<quint32>(dataBytes_);
    return header;
}
