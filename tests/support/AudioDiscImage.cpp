/*
 * Builds raw CD audio for tests and writes it out as WAV headers or CUE/BIN images. The generators
 * produce 16-bit stereo samples at 4 bytes per frame: seeded noise, an inverted-channel tone, or
 * sectors that carry their own numbers. `writeDiscImage` pads each track to whole sectors with
 * `paddedToSectors`, places it after the previous ones in the BIN, and writes the sheet's INDEX
 * times with `msf`.
 */
#include "support/AudioDiscImage.h"

#include "support/TestFiles.h"

#include <QDataStream>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <numbers>
#include <random>

namespace {
constexpr int SectorBytes = 2352;

// Sector 4576 gives "01:01:01": 4576 / 4500 is 1 minute, 4576 / 75 is 61 seconds (1 after % 60),
// and 1 sector remains.
QString msf(qint64 sector) {
    return QStringLiteral("%1:%2:%3")
        .arg(sector / (75 * 60), 2, 10, QLatin1Char('0'))
        .arg(sector / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sector % 75, 2, 10, QLatin1Char('0'));
}
} // namespace

QByteArray noiseSamples(int frames, unsigned seed) {
    // The same seed always yields the same bytes, so a test can regenerate what it expects.
    std::mt19937 generator(seed);
    QByteArray samples(qsizetype{frames} * 4, Qt::Uninitialized);
    for (char& byte : samples)
        byte = static_cast<char>(generator());
    return samples;
}

QByteArray toneSamples(int frames, double hertz) {
    QByteArray samples(qsizetype{frames} * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(samples.data());
    for (int frame = 0; frame < frames; ++frame) {
        // The amplitude stays within ±12000, so negating it for the right channel cannot overflow
        // a qint16.
        const auto value = static_cast<qint16>(
            std::lround(12000 * std::sin(2 * std::numbers::pi * hertz * frame / 44100)));
        qToLittleEndian<qint16>(value, out + frame * 4);
        qToLittleEndian<qint16>(static_cast<qint16>(-value), out + frame * 4 + 2);
    }
    return samples;
}

QByteArray paddedToSectors(const QByteArray& samples) {
    // Rounds up to whole sectors: 2353 bytes make 2 sectors, so 2351 zeros follow, and empty input
    // gets no padding.
    const qsizetype sectors = (samples.size() + SectorBytes - 1) / SectorBytes;
    return samples + QByteArray(sectors * SectorBytes - samples.size(), '\0');
}

QByteArray numberedSectors(int first, int count, bool bigEndian) {
    // 2352 bytes at 4 bytes per frame give 588 frames per sector.
    constexpr int FramesPerSector = SectorBytes / 4;
    QByteArray samples(qsizetype{count} * SectorBytes, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(samples.data());
    const auto put = [bigEndian](qint16 value, uchar* at) {
        if (bigEndian)
            qToBigEndian(value, at);
        else
            qToLittleEndian(value, at);
    };
    for (int sector = 0; sector < count; ++sector)
        for (int frame = 0; frame < FramesPerSector; ++frame, out += 4) {
            put(static_cast<qint16>(first + sector), out);
            put(static_cast<qint16>(frame), out + 2);
        }
    return samples;
}

QByteArray cdWavHeader(qint64 dataBytes) {
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    out << static_cast<quint32>(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // The byte rate, 176400, is 44100 frames of 4 bytes; the block align is 4 bytes, one stereo
    // frame.
    out << quint32{16} << quint16{1} << quint16{2} << quint32{44100} << quint32{176400}
        << quint16{4} << quint16{16};
    out.writeRawData("data", 4);
    out << static_cast<quint32>(dataBytes);
    return header;
}

void writeDiscImage(const QString& cue, const QList<DiscTrack>& tracks, const QString& title) {
    const QFileInfo sheet(cue);
    // The BIN sits beside the sheet and shares its name up to the last dot.
    const QString bin = sheet.path() + QLatin1Char('/') + sheet.completeBaseName() + ".bin";
    QString text;
    if (!title.isEmpty())
        text += QStringLiteral("TITLE \"%1\"\n").arg(title);
    text += QStringLiteral("FILE \"%1\" BINARY\n").arg(QFileInfo(bin).fileName());
    QByteArray image;
    for (int i = 0; i < tracks.size(); ++i) {
        text += QStringLiteral("  TRACK %1 %2\n")
                    .arg(i + 1, 2, 10, QLatin1Char('0'))
                    .arg(tracks[i].mode);
        if (!tracks[i].title.isEmpty())
            text += QStringLiteral("    TITLE \"%1\"\n").arg(tracks[i].title);
        // Every earlier track was padded to whole sectors, so this division is exact and gives the
        // track's first sector. A 1000-byte first track fills sector 0, so the second track starts
        // at "00:00:01".
        const qint64 start = image.size() / SectorBytes;
        // INDEX 00 is written only when there is a pregap; INDEX 01 then moves past the pregap's
        // sectors.
        if (tracks[i].pregapSectors > 0)
            text += QStringLiteral("    INDEX 00 %1\n").arg(msf(start));
        text += QStringLiteral("    INDEX 01 %1\n").arg(msf(start + tracks[i].pregapSectors));
        image += paddedToSectors(tracks[i].samples);
    }
    writeBytes(cue, text.toLatin1()); // CUE sheets are Latin-1
    writeBytes(bin, image);
}
