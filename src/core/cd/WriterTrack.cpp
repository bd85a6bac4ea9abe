#include "core/cd/WriterTrack.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"

#include <QFile>
#include <QtEndian>

namespace {
using SoundFile = std::unique_ptr<SNDFILE, decltype(&sf_close)>;

ComponentError refused(const QString& path, const QString& why) {
    return ComponentError(QStringLiteral("\"%1\" cannot be an audio CD track: %2").arg(path, why));
}

// The file open through libsndfile, with its format in `info`.
SoundFile openSound(const QString& path, SF_INFO& info) {
    requireRegularFile(path);
    info = {};
    SoundFile file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info), &sf_close);
    if (!file)
        throw refused(path, QStringLiteral("it is not a sound file libsndfile can read (%1).")
                                .arg(QString::fromUtf8(sf_strerror(nullptr))));
    return file;
}

QString bitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return QStringLiteral("8-bit");
    case SF_FORMAT_PCM_24:
        return QStringLiteral("24-bit");
    case SF_FORMAT_PCM_32:
        return QStringLiteral("32-bit");
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return QStringLiteral("floating-point");
    default:
        return QStringLiteral("compressed");
    }
}

void requireCdAudio(const QString& path, const SF_INFO& info) {
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        throw refused(path, QStringLiteral("it is not a WAV file."));
    if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16)
        throw refused(path, QStringLiteral("its samples are %1; an audio CD needs 16-bit PCM.")
                                .arg(bitsOf(info.format)));
    if (info.samplerate != 44100)
        throw refused(path, QStringLiteral("it is sampled at %1 Hz; an audio CD needs 44100 Hz.")
                                .arg(info.samplerate));
    if (info.channels != 2)
        throw refused(
            path,
            QStringLiteral("it has %1 channel(s); an audio CD needs stereo.").arg(info.channels));
    if (info.frames <= 0)
        throw refused(path, QStringLiteral("it holds no samples."));
}
} // namespace

WriterTrack acceptWriterTrack(const QString& path) {
    SF_INFO info;
    const SoundFile file = openSound(path, info);
    requireCdAudio(path, info);
    return {path, info.frames};
}

WriterTrackReader::WriterTrackReader(const WriterTrack& track)
    : track_(track), file_(nullptr, &sf_close), left_(track.frames) {
    SF_INFO info;
    file_ = openSound(track.path, info);
    requireCdAudio(track.path, info);
    if (info.frames != track.frames)
        throw ComponentError(
            QStringLiteral("\"%1\" has changed since it was added.").arg(track.path));
}

qint64 WriterTrackReader::read(char* buffer, qint64 frames) {
    const qint64 wanted = std::min(frames, left_);
    if (wanted == 0)
        return 0;
    auto* samples = reinterpret_cast<short*>(buffer);
    const sf_count_t got = sf_readf_short(file_.get(), samples, wanted);
    if (got != wanted)
        throw ComponentError(QStringLiteral("Cannot read \"%1\" to its end: %2")
                                 .arg(track_.path, QString::fromUtf8(sf_strerror(file_.get()))));
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        qToLittleEndian<qint16>(samples, wanted * 2, samples);
    left_ -= got;
    return got;
}
