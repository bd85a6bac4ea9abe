/*
 * Makes small audio files for tests inside the fixture's folder by running sox and LAME, and
 * builds test bytes by hand. tone() writes a half-second sine WAV once per rate and channel count,
 * which mp3() then encodes; file() and wavWithInfo() write raw bytes to the folder. The free
 * functions write ID3v2.3 frames and tags, strip an ID3v1 tag, and check that each genre in a
 * combo box survives a save and a reread.
 */
#include "support/Mp3Fixtures.h"

#include "core/tags/Mp3Info.h"
#include "support/GenreTable.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

QString Mp3Fixtures::mp3(const QString& name, const QStringList& lameOptions, int sampleRate,
                         int channels) {
    const QString target = path(name);
    // LAME picks a lower rate of its own for low bit rates; keep the tone's.
    const QString rate = QString::number(sampleRate / 1000.0);
    // Fixed options first, then the caller's, then input and output files.
    runToolOrThrow("lame", QStringList{"--quiet", "--resample", rate} + lameOptions +
                               QStringList{tone(sampleRate, channels), target});
    return target;
}

QString Mp3Fixtures::file(const QString& name, const QByteArray& bytes) {
    QFile file(path(name));
    // A failed open or a short write throws instead of leaving a partial fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    return file.fileName();
}

QString Mp3Fixtures::wavWithInfo(const QString& name, const QString& wav,
                                 const QList<std::pair<QByteArray, QByteArray>>& fields) {
    // A RIFF chunk: id, the unpadded data size as 32-bit little-endian, then the data padded to
    // even length, so 5 bytes of data get one pad byte while the size still says 5.
    const auto chunk = [](const QByteArray& id, QByteArray data) {
        QByteArray size(4, '\0');
        qToLittleEndian<quint32>(static_cast<quint32>(data.size()), size.data());
        if (data.size() % 2 != 0)
            data += '\0';
        return id + size + data;
    };
    QByteArray info = "INFO";
    for (const auto& [id, text] : fields)
        info += chunk(id, text + '\0');
    QByteArray bytes = fileBytes(wav);
    // 12 bytes of RIFF header, 8 of the format chunk's header and 16 of its PCM body: this assumes
    // that layout.
    constexpr qsizetype AfterFormat = 12 + 8 + 16;
    bytes.insert(AfterFormat, chunk("LIST", info));
    // The RIFF size at offset 4 counts the whole file except its first 8 bytes, and has to grow
    // with the inserted chunk.
    qToLittleEndian<quint32>(static_cast<quint32>(bytes.size() - 8), bytes.data() + 4);
    return file(name, bytes);
}

QString Mp3Fixtures::tone(int sampleRate, int channels) {
    const QString wav = path(QStringLiteral("tone-%1-%2.wav").arg(sampleRate).arg(channels));
    // An existing tone file is reused, so each format is synthesised once per folder.
    if (!QFile::exists(wav))
        runToolOrThrow("sox",
                       {"-n", "-r", QString::number(sampleRate), "-c", QString::number(channels),
                        "-b", "16", wav, "synth", "0.5", "sine", "440"});
    return wav;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// The 4-byte id, the data size as a plain 32-bit big-endian number (not synchsafe in v2.3), then
// two zero flag bytes.
QByteArray id3v23Frame(const QByteArray& id, const QByteArray& data) {
    QByteArray size(4, '\0');
    qToBigEndian(quint32(data.size()), size.data());
    return id + size + QByteArray(2, '\0') + data;
}

// The tag size is synchsafe, 7 bits per byte and header excluded: 300 bytes of frames give 00 00
// 02 2C.
QByteArray id3v23Tag(const QByteArray& frames, char flags) {
    QByteArray size(4, '\0');
    for (int i = 3, rest = int(frames.size()); i >= 0; --i, rest >>= 7)
        size[i] = char(rest & 0x7F);
    return QByteArray("ID3\3\0", 5) + flags + size + frames;
}

// An ID3v1 tag is the last 128 bytes of the file, beginning with "TAG".
QByteArray withoutId3v1(const QByteArray& bytes) {
    constexpr qsizetype TagSize = 128;
    const bool tagged =
        bytes.size() >= TagSize && bytes.sliced(bytes.size() - TagSize).startsWith("TAG");
    return tagged ? bytes.first(bytes.size() - TagSize) : bytes;
}

QString genreThatDidNotSave(QComboBox& genreBox, const QString& path,
                            const std::function<void()>& save) {
    // Stops at the first entry whose reread genre number differs from the expected one.
    for (int entry = 0; entry < genreBox.count(); ++entry) {
        genreBox.setCurrentIndex(entry);
        save();
        Mp3Info reread;
        reread.openFile(path);
        const auto shown =
            std::find_if(std::begin(BoxList), std::end(BoxList), [&](const Shown& row) {
                return genreBox.itemText(entry) == QLatin1String(row.name);
            });
        // An entry whose text matches no BoxList row is expected to read back as -1.
        const int expected = shown == std::end(BoxList) ? -1 : shown->number;
        if (reread.genre() != expected)
            return QStringLiteral("\"%1\" saved as %2 instead of %3")
                .arg(genreBox.itemText(entry))
                .arg(reread.genre())
                .arg(expected);
    }
    return {};
}
