/*
 * Accepts WAV or MP3 files as audio CD tracks and reads them back as CD samples.
 * acceptWriterTrack() and acceptWavOrMp3Track() check a file once and record its frame count.
 * WriterTrackReader later reopens the file, checks a WAV's count again and reads exactly that many
 * frames, so a file changed in between is refused rather than written short or long. Both the
 * accepting and the reading path use openSound() and requireCdAudio().
 */
#include "core/cd/WriterTrack.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/audio/Mp3CdStream.h"
#include "core/audio/WavInput.h"
#include "core/tags/MpegAudio.h"

#include <QFile>
#include <QtEndian>

namespace {
using SoundFile = std::unique_ptr<SNDFILE, decltype(&sf_close)>;

// Every refusal names the file and gives the reason as a sentence after the colon.
ComponentError refused(const QString& path, const QString& why) {
    return ComponentError(QStringLiteral("\"%1\" cannot be an audio CD track: %2").arg(path, why));
}

// The file open through libsndfile, with its format in `info`.
SoundFile openSound(const QString& path, SF_INFO& info) {
    requireRegularFile(path);
    info = {};
    // With sf_close as the deleter, the handle closes on every exit, including the throws that
    // follow.
    SoundFile file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info), &sf_close);
    if (!file)
        throw refused(path, QStringLiteral("it is not a sound file libsndfile can read (%1).")
                                .arg(QString::fromUtf8(sf_strerror(nullptr))));
    return file;
}

QString bitsOf(int format) {
    // Only the encoding bits are looked at. PCM_16 never reaches here, since requireCdAudio()
    // accepts it, and any encoding not listed is called compressed.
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

bool isRiffWave(const QByteArray& start) {
    // Bytes 0 to 3 and 8 to 11 of a RIFF WAVE header; a shorter read fails the check.
    return start.startsWith("RIFF") && start.mid(8, 4) == "WAVE";
}

ComponentError changedSince(const QString& path) {
    return ComponentError(QStringLiteral("\"%1\" has changed since it was added.").arg(path));
}

void requireCdAudio(const QString& path, const SF_INFO& info) {
    // WAVEX counts as WAV too. The checks run in order, so the first one that fails gives the
    // reason.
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
    // A WAV header with an empty data chunk passes every check above, so its frame count is
    // checked on its own.
    if (info.frames <= 0)
        throw refused(path, QStringLiteral("it holds no samples."));
}
} // namespace

WriterTrack acceptWriterTrack(const QString& path) {
    SF_INFO info;
    // The handle is needed only for the tags and closes when this returns.
    const SoundFile file = openSound(path, info);
    requireCdAudio(path, info);
    return {path, info.frames, WriterTrack::Source::Wav, infoChunkTags(file.get())};
}

WriterTrack acceptWavOrMp3Track(const QString& path) {
    // Told by the RIFF header: libsndfile would open an MP3 too, and its
    // decoder prints to the terminal.
    QFile file(path);
    openRegularFile(file);
    // Twelve bytes hold the RIFF id, the chunk size and the WAVE id.
    if (isRiffWave(file.read(12)))
        return acceptWriterTrack(path);
    if (!findMpegAudio(file))
        throw refused(path, QStringLiteral("it is neither a WAV nor an MP3 file."));
    // Counting decodes the whole file, which is what makes the length exact.
    const qint64 frames = Mp3CdStream::countCdFrames(path);
    if (frames <= 0)
        throw refused(path, QStringLiteral("it holds no samples."));
    return {path, frames, WriterTrack::Source::Mp3, SongTags::readMp3(path)};
}

WriterTrackReader::WriterTrackReader(const WriterTrack& track)
    : track_(track), wav_(nullptr, &sf_close), left_(track.frames) {
    if (track.source == WriterTrack::Source::Mp3) {
        mp3_ = std::make_unique<Mp3CdStream>(track.path);
        // An MP3 is not checked here; readMp3() checks its length as it decodes.
        return;
    }
    SF_INFO info;
    wav_ = openSound(track.path, info);
    requireCdAudio(track.path, info);
    // A WAV whose frame count differs from the one accepted is refused before any sample is read.
    if (info.frames != track.frames)
        throw changedSince(track.path);
}

WriterTrackReader::~WriterTrackReader() = default;

qint64 WriterTrackReader::read(char* buffer, qint64 frames) {
    const qint64 wanted = std::min(frames, left_);
    // At the end of the track, or for a request of 0, no decoder is touched.
    if (wanted == 0)
        return 0;
    const qint64 got = mp3_ ? readMp3(buffer, wanted) : readWav(buffer, wanted);
    left_ -= got;
    return got;
}

qint64 WriterTrackReader::readWav(char* buffer, qint64 frames) {
    auto* samples = reinterpret_cast<short*>(buffer);
    const sf_count_t got = sf_readf_short(wav_.get(), samples, frames);
    // The count was checked at opening, so a WAV must deliver every frame asked for; a short read
    // is an error, not the end.
    if (got != frames)
        throw ComponentError(QStringLiteral("Cannot read \"%1\" to its end: %2")
                                 .arg(track_.path, QString::fromUtf8(sf_strerror(wav_.get()))));
    // libsndfile gives shorts in host order and the disc wants little-endian, so only a big-endian
    // host swaps them, two shorts per frame.
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        qToLittleEndian<qint16>(samples, got * 2, samples);
    return got;
}

// The decoded file must end where it ended when it was counted.
qint64 WriterTrackReader::readMp3(char* buffer, qint64 frames) {
    const qint64 got = mp3_->read(buffer, frames);
    char more[WriterTrack::FrameBytes];
    // read() lowers left_ only after this call, so got == left_ marks the last run: a further
    // frame that decodes means the file grew, and a short run means it shrank.
    if (got != frames || (got == left_ && mp3_->read(more, 1) != 0))
        throw changedSince(track_.path);
    return got;
}
