/*
 * Writes noise WAV files, reads WAV samples back, and checks the padded output of the code under
 * test. The reading step goes through libsndfile, and the check compares against the sectors of a
 * disc image.
 */
#include "support/CdAudioFixtures.h"

#include "support/TestFiles.h"

#include <QFile>
#include <QtEndian>
#include <memory>
#include <random>
#include <sndfile.h>
#include <stdexcept>

// Returns the raw sample bytes, frames × 4 of seeded noise, so the test can compare them with what
// the code under test extracts.
QByteArray writeCdWav(const QString& path, qint64 frames, unsigned seed) {
    std::mt19937 noise(seed);
    QByteArray samples(frames * 4, Qt::Uninitialized);
    for (char& byte : samples)
        byte = static_cast<char>(noise());
    // The fields fill a standard 44-byte PCM header by offset: format chunk size 16, stereo, 44.1
    // kHz, block align 4, 16 bits.
    QByteArray header(44, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    const auto size = static_cast<quint32>(samples.size());
    memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(36 + size, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20); // PCM
    qToLittleEndian<quint16>(2, h + 22);
    qToLittleEndian<quint32>(44100, h + 24);
    qToLittleEndian<quint32>(44100 * 4, h + 28);
    qToLittleEndian<quint16>(4, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(size, h + 40);
    writeBytes(path, header + samples);
    return samples;
}

QByteArray wavSamples(const QString& path) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, decltype(&sf_close)> file(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info), &sf_close);
    // Throws when the file cannot be opened or yields fewer frames than its header claims.
    if (!file)
        throw std::runtime_error("cannot read the WAV " + path.toStdString());
    QByteArray bytes(info.frames * info.channels * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<short*>(bytes.data());
    if (sf_readf_short(file.get(), samples, info.frames) != info.frames)
        throw std::runtime_error("short WAV " + path.toStdString());
    // libsndfile returns samples in host order; they are converted to little-endian so the bytes
    // match a CD WAV's data.
    qToLittleEndian<qint16>(samples, info.frames * info.channels, samples);
    return bytes;
}

bool isSamplesThenSilence(const QByteArray& got, const QByteArray& samples) {
    // For 1000 sample bytes, `got` must be 2352 bytes, starting with the samples and followed by
    // 1352 zeros.
    const qint64 sectors = (samples.size() + 2351) / 2352;
    return got.size() == sectors * 2352 && got.startsWith(samples) &&
           got.mid(samples.size()).count('\0') == got.size() - samples.size();
}
