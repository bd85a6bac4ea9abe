/*
 * Decodes an MP3 file frame by frame through libmpg123, limited to the audio range findMpegAudio
 * locates. Stream presents that range to libmpg123 as its own stream starting at offset 0, through
 * replaced reader callbacks. The constructor configures the decoder for signed 16-bit output and
 * opens it on that stream. next() hands out each frame's samples while tracking the sample count
 * and where the last good frame ends, which damagedEnd() uses after decoding stops.
 */
#include "core/audio/Mp3Samples.h"

#include "core/ComponentError.h"

#include <QFile>
#include <mpg123.h>

namespace {
ComponentError notAnMp3(const QString& name) {
    return ComponentError(QStringLiteral("\"%1\" is not an MP3 file.").arg(name));
}
} // namespace

// The file's audio as libmpg123 reads it, between the first frame and the
// end of the audio.
class Mp3Samples::Stream {
  public:
    Stream(QFile& file, const MpegAudio& audio)
        : file_(file), start_(audio.offset), end_(audio.end) {}

    // Never reads past end_, so a trailing tag is not offered to the decoder; a position at or
    // past end_ reads 0 bytes, which ends the input.
    static mpg123_ssize_t read(void* handle, void* buffer, size_t bytes) {
        auto& stream = *static_cast<Stream*>(handle);
        const qint64 left = stream.end_ - stream.file_.pos();
        const qint64 wanted = std::min(static_cast<qint64>(bytes), std::max<qint64>(left, 0));
        return static_cast<mpg123_ssize_t>(stream.file_.read(static_cast<char*>(buffer), wanted));
    }

    static off_t seek(void* handle, off_t offset, int whence) {
        auto& stream = *static_cast<Stream*>(handle);
        // Offsets exchanged with libmpg123 are relative to start_, so SEEK_SET 0 lands on the
        // first frame; targets outside [start_, end_] return -1.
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

Mp3Samples::Mp3Samples(QFile& file, QString name)
    : file_(file), name_(std::move(name)), decoder_(nullptr, &mpg123_delete) {
    const std::optional<MpegAudio> audio = findMpegAudio(file_);
    if (!audio)
        throw notAnMp3(name_);
    audio_ = *audio;
    stream_ = std::make_unique<Stream>(file_, audio_);
    int error = MPG123_OK;
    decoder_.reset(mpg123_new(nullptr, &error));
    if (!decoder_)
        throw ComponentError(
            QStringLiteral("The MP3 decoder cannot start: %1").arg(mpg123_plain_strerror(error)));
    mpg123_handle* decoder = decoder_.get();
    // After format_none, every rate libmpg123 supports is allowed with mono or stereo but only
    // signed 16-bit samples, so the output encoding is fixed.
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_ENDIAN, 0);
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (const long rate : std::span(rates, rateCount))
        mpg123_format(decoder, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int encoding = 0;
    // Seeking to start_ first makes libmpg123's first read begin at the first frame; getformat
    // then reads enough to learn rate and channels, and any failure counts as not an MP3.
    if (mpg123_replace_reader_handle(decoder, &Stream::read, &Stream::seek, nullptr) != MPG123_OK ||
        Stream::seek(stream_.get(), 0, SEEK_SET) != 0 ||
        mpg123_open_handle(decoder, stream_.get()) != MPG123_OK ||
        mpg123_getformat(decoder, &rate, &channels_, &encoding) != MPG123_OK)
        throw notAnMp3(name_);
    rate_ = static_cast<int>(rate);
}

Mp3Samples::~Mp3Samples() = default;

qint64 Mp3Samples::frameEstimate() const {
    return mpg123_framelength(decoder_.get());
}

std::optional<Mp3Samples::Frame> Mp3Samples::next() {
    if (failedMidway_)
        return std::nullopt;
    off_t number = 0;
    unsigned char* data = nullptr;
    size_t bytes = 0;
    const int status = mpg123_decode_frame(decoder_.get(), &number, &data, &bytes);
    if (status == MPG123_DONE)
        return std::nullopt;
    if (status == MPG123_NEW_FORMAT)
        throw ComponentError(
            QStringLiteral("\"%1\" changes its sample rate or channels midway; that cannot be "
                           "converted.")
                .arg(name_));
    // A failure on the first frame means nothing decoded and is reported; after a good frame,
    // decoding ends quietly and damagedEnd() tells of it.
    if (status != MPG123_OK && sampleFrames_ == 0)
        throw ComponentError(QStringLiteral("\"%1\" is not an MP3 file, or it is damaged: %2")
                                 .arg(name_, mpg123_strerror(decoder_.get())));
    if (status != MPG123_OK) {
        failedMidway_ = true;
        return std::nullopt;
    }
    // `bytes` counts 16-bit samples of all channels: 4608 bytes of stereo make 1152 sample frames.
    sampleFrames_ += static_cast<qint64>(bytes) / (2 * channels_);
    mpg123_frameinfo frame{};
    mpg123_info(decoder_.get(), &frame);
    decodedEnd_ = mpg123_framepos(decoder_.get()) + frame.framesize; // the size includes the header
    return Frame{{reinterpret_cast<const char*>(data), bytes}, static_cast<qint64>(number)};
}

bool Mp3Samples::damagedEnd() const {
    if (failedMidway_)
        return true;
    // decodedEnd_ counts from the start of the audio as Stream presents it, so audio_.offset turns
    // it into a file position; reaching the audio's end or a failed seek counts as a clean end.
    const qint64 at = audio_.offset + decodedEnd_;
    if (at >= audio_.end || !file_.seek(at))
        return false;
    const QByteArray next = file_.read(2);
    // A frame sync right after the last good frame means a frame began there but did not decode;
    // any other bytes are taken as a tag or padding.
    return next.size() == 2 && uchar(next[0]) == 0xFF && (uchar(next[1]) & 0xE0) == 0xE0;
}
