/*
 * Runs outside checkers on a file and turns their reports into values. The Python scripts under
 * the source tree named by QUELTA_SOURCE_DIR print JSON that is parsed into an object. mpg123's
 * verbose stderr is matched with regular expressions, and its WAV output is stripped of its
 * header. An ID3v2 tag is split into frames by hand. The script runs throw when Python exits
 * non-zero, while the mpg123 readers return empty results instead.
 */
#include "support/OutsideReaders.h"

#include "support/Tools.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtEndian>
#include <stdexcept>

namespace {

QJsonObject runSupportScript(const char* name, const QString& path) {
    const QString script = qEnvironmentVariable("QUELTA_SOURCE_DIR") +
                           QStringLiteral("/tests/support/") + QLatin1String(name);
    // The system's Python: mutagen is a Debian package.
    const QByteArray json = runToolOrThrow("/usr/bin/python3", {script, path});
    // Output that does not parse as a JSON object yields an empty object, not an error.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

QJsonObject mutagenView(const QString& path) {
    return runSupportScript("mutagen_view.py", path);
}

QJsonObject mutagenTags(const QString& path) {
    return runSupportScript("mutagen_tags.py", path);
}

QJsonObject riffView(const QString& path) {
    return runSupportScript("riff_view.py", path);
}

Mpg123Header mpg123Header(const QString& path) {
    const QString report = QString::fromLatin1(runTool("mpg123", {"-t", "-vvv", path}).err);
    Mpg123Header header;
    const QRegularExpressionMatch frame =
        QRegularExpression("Layer: (I+), Freq: (\\d+), mode: ([\\w-]+)").match(report);
    const QRegularExpressionMatch flags =
        QRegularExpression("copyright: (\\w+), original: (\\w+), CRC: (\\w+)").match(report);
    // When either report line is missing, every field keeps its default, so the layer stays 0.
    if (!frame.hasMatch() || !flags.hasMatch())
        return header;
    // The layer is the count of the roman numeral's letters: "III" gives 3.
    header.layer = frame.captured(1).size();
    header.frequency = frame.captured(2).toInt();
    header.stereo = frame.captured(3) != "Single-Channel";
    header.copyright = flags.captured(1) == "Yes";
    header.original = flags.captured(2) == "Yes";
    header.crc = flags.captured(3) == "Yes";
    // Without the free-format line the capture is empty and converts to 0.
    header.freeFormatKbps = QRegularExpression("Bitrate: (\\d+) kbit/s \\(free format\\)")
                                .match(report)
                                .captured(1)
                                .toInt();
    return header;
}

QByteArray mpg123Samples(const QString& path, const QString& scratchWav) {
    // Removing the file first keeps a stale file from an earlier run from being read when mpg123
    // writes nothing.
    QFile::remove(scratchWav);
    runTool("mpg123", {"-q", "-w", scratchWav, path});
    QFile wav(scratchWav);
    if (!wav.open(QIODevice::ReadOnly))
        return {};
    constexpr qint64 HeaderSize = 44; // mpg123 writes the plain RIFF header
    const QByteArray bytes = wav.readAll();
    // A file of 44 bytes or fewer gives no samples.
    return bytes.size() > HeaderSize ? bytes.sliced(HeaderSize) : QByteArray();
}

QMultiMap<QByteArray, QByteArray> id3v2Frames(const QByteArray& file) {
    // Sync-safe integers carry 7 bits per byte: bytes 00 00 02 01 give 2<<7 | 1 = 257.
    const auto syncSafe = [](const char* p) {
        return (uchar(p[0]) << 21) | (uchar(p[1]) << 14) | (uchar(p[2]) << 7) | uchar(p[3]);
    };
    QMultiMap<QByteArray, QByteArray> frames;
    if (!file.startsWith("ID3") || file.size() < 10)
        throw std::runtime_error("no ID3v2 tag");
    const bool v4 = file[3] == 4;
    // The size in header bytes 6–9 leaves out the 10-byte tag header, so `end` is the offset just
    // past the tag.
    const qsizetype end = 10 + syncSafe(file.constData() + 6);
    // The loop stops at padding (a zero byte) or when fewer than 10 bytes remain for a frame
    // header.
    for (qsizetype at = 10; at + 10 <= end && file[at] != '\0';) {
        const char* h = file.constData() + at;
        // ID3v2.4 frame sizes are sync-safe, while v2.3 sizes are plain big-endian.
        const qsizetype size = v4 ? syncSafe(h + 4) : qFromBigEndian<quint32>(h + 4);
        // The key is the four-character frame id, and repeated ids are all kept.
        frames.insert(QByteArray(h, 4), file.sliced(at, 10 + size));
        at += 10 + size;
    }
    return frames;
}
