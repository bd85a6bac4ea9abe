#include "core/audio/Mpg123Decoder.h"

#include "core/ComponentError.h"
#include "core/audio/WavWriter.h"
#include "core/tags/MpegAudio.h"

#include <QFile>
#include <cmath>
#include <memory>
#include <mpg123.h>
#include <span>

namespace {
using Decoder = std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)>;

ComponentError notAnMp3(const JobRun& run) {
    return ComponentError(QStringLiteral("\"%1\" is not an MP3 file.").arg(run.sourceName()));
}

// The audio of the source as libmpg123 reads it: from the first frame that
// the MP3 test found to the end of the audio. libmpg123 alone would start at
// the file's start and could take junk before that frame for audio.
class AudioStream {
  public:
    AudioStream(QFile& file, const MpegAudio& audio)
        : file_(file), start_(audio.offset), end_(audio.end) {}

    static mpg123_ssize_t read(void* handle, void* buffer, size_t bytes) {
        auto& stream = *static_cast<AudioStream*>(handle);
        const qint64 left = stream.end_ - stream.file_.pos();
        const qint64 wanted = std::min(static_cast<qint64>(bytes), std::max<qint64>(left, 0));
        return static_cast<mpg123_ssize_t>(stream.file_.read(static_cast<char*>(buffer), wanted));
    }

    static off_t seek(void* handle, off_t offset, int whence) {
        auto& stream = *static_cast<AudioStream*>(handle);
        const qint64 base = whence == SEEK_SET   ? stream.start_
                            : whence == SEEK_CUR ? stream.file_.pos()
                                                 : stream.end_;
        const qint64 target = base + offset;
        if (target < stream.start_ || target > stream.end_ || !stream.file_.seek(target))
            return -1;
        return static_cast<off_t>(target - stream.start_);
    }

  private:
    QFile& file_;
    qint64 start_;
    qint64 end_;
};

// A decoder on `stream` that gives 16-bit little-endian samples at the
// stream's own rate and channel count.
Decoder openDecoder(JobRun& run, AudioStream& stream) {
    int error = MPG123_OK;
    Decoder decoder(mpg123_new(nullptr, &error), &mpg123_delete);
    if (!decoder)
        throw ComponentError(
            QStringLiteral("The MP3 decoder cannot start: %1").arg(mpg123_plain_strerror(error)));
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_ENDIAN, 0);
    mpg123_format_none(decoder.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (const long rate : std::span(rates, rateCount))
        mpg123_format(decoder.get(), rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(decoder.get(), &AudioStream::read, &AudioStream::seek,
                                     nullptr) != MPG123_OK ||
        AudioStream::seek(&stream, 0, SEEK_SET) != 0 ||
        mpg123_open_handle(decoder.get(), &stream) != MPG123_OK)
        throw notAnMp3(run);
    return decoder;
}

// Where the frame that libmpg123 decoded last ends in the stream.
qint64 endOfLastFrame(mpg123_handle* decoder) {
    mpg123_frameinfo frame{};
    mpg123_info(decoder, &frame);
    return mpg123_framepos(decoder) + frame.framesize; // the size includes the header
}

// Whether the stream goes on after `end`, where decoding stopped, with the
// start of a frame that could not be decoded: a cut or damaged end rather
// than a tag or padding after the audio.
bool damagedAfter(QFile& source, const MpegAudio& audio, qint64 end) {
    const qint64 at = audio.offset + end;
    if (at >= audio.end || !source.seek(at))
        return false;
    const QByteArray next = source.read(2);
    return next.size() == 2 && uchar(next[0]) == 0xFF && (uchar(next[1]) & 0xE0) == 0xE0;
}

QString damagedEndNote(qint64 samples, long rate) {
    const double seconds = std::round(double(samples) / double(rate) * 10) / 10;
    return QStringLiteral("The end of the file is damaged; %1 seconds were converted.")
        .arg(QString::number(seconds));
}

// Decodes the run's source into its output; returns the completion note.
QString decode(JobRun& run) {
    const std::optional<MpegAudio> audio = findMpegAudio(run.source());
    if (!audio)
        throw notAnMp3(run);
    AudioStream stream(run.source(), *audio);
    const Decoder decoder = openDecoder(run, stream);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK)
        throw notAnMp3(run);
    run.setTotal(mpg123_framelength(decoder.get()));
    WavWriter wav(run.output(), static_cast<int>(rate), channels,
                  SongTags::readMp3(run.sourceName()));
    qint64 samples = 0;
    qint64 decodedEnd = 0;
    bool failedMidway = false;
    while (!run.stopRequested()) {
        off_t frame = 0;
        unsigned char* data = nullptr;
        size_t bytes = 0;
        const int status = mpg123_decode_frame(decoder.get(), &frame, &data, &bytes);
        if (status == MPG123_DONE)
            break;
        if (status == MPG123_NEW_FORMAT)
            throw ComponentError(
                QStringLiteral("\"%1\" changes its sample rate or channels midway; a WAV file "
                               "cannot hold that.")
                    .arg(run.sourceName()));
        if (status != MPG123_OK && samples == 0)
            throw ComponentError(QStringLiteral("\"%1\" is not an MP3 file, or it is damaged: %2")
                                     .arg(run.sourceName(), mpg123_strerror(decoder.get())));
        if (status != MPG123_OK) {
            failedMidway = true;
            break;
        }
        if (!wav.append(reinterpret_cast<const char*>(data), static_cast<qint64>(bytes)))
            throw ComponentError(
                QStringLiteral("\"%1\" is too long for a WAV file, which holds at most 4 GB.")
                    .arg(run.sourceName()));
        samples += static_cast<qint64>(bytes) / (2 * channels);
        decodedEnd = endOfLastFrame(decoder.get());
        run.report(frame);
    }
    wav.finish();
    if (samples == 0)
        throw notAnMp3(run);
    if (failedMidway || damagedAfter(run.source(), *audio, decodedEnd))
        return damagedEndNote(samples, rate);
    return {};
}
} // namespace

Mpg123Decoder::Mpg123Decoder(QObject* parent)
    : Mp3Play(parent), job_(*this, [this](JobRun& run) { setCompletionNote(decode(run)); },
                            {[this](int position) { emit decodeProgress(position); },
                             [this](const QString& reason) { emit failed(reason); }}) {}

void Mpg123Decoder::setFiles(const QString& source, const QString& target) {
    job_.setFiles(source, target);
}

void Mpg123Decoder::startDecoding() {
    job_.start();
}

int Mpg123Decoder::progressTotal() const {
    return job_.total();
}

QString Mpg123Decoder::completionNote() const {
    const std::scoped_lock lock(noteMutex_);
    return completionNote_;
}

void Mpg123Decoder::setCompletionNote(const QString& note) {
    const std::scoped_lock lock(noteMutex_);
    completionNote_ = note;
}
