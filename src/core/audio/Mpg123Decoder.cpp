#include "core/audio/Mpg123Decoder.h"

#include "core/ComponentError.h"
#include "core/audio/WavWriter.h"
#include "core/tags/MpegAudio.h"

#include <memory>
#include <mpg123.h>
#include <span>

namespace {
using Decoder = std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)>;

ComponentError notAnMp3(const JobRun& run) {
    return ComponentError(QStringLiteral("\"%1\" is not an MP3 file.").arg(run.sourceName()));
}

// A decoder on the run's source that gives 16-bit little-endian samples at the
// stream's own rate and channel count. The source must pass the MP3 test of
// the tag component first: libmpg123 alone takes false frames in noise (a WAV
// file) for audio.
Decoder openDecoder(JobRun& run) {
    if (!findMpegAudio(run.source()) || !run.source().seek(0))
        throw notAnMp3(run);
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
    if (mpg123_open_fd(decoder.get(), run.source().handle()) != MPG123_OK)
        throw notAnMp3(run);
    return decoder;
}

void decode(JobRun& run) {
    const Decoder decoder = openDecoder(run);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK)
        throw notAnMp3(run);
    run.setTotal(mpg123_framelength(decoder.get()));
    WavWriter wav(run.output(), static_cast<int>(rate), channels);
    while (!run.stopRequested()) {
        off_t frame = 0;
        unsigned char* samples = nullptr;
        size_t bytes = 0;
        const int status = mpg123_decode_frame(decoder.get(), &frame, &samples, &bytes);
        if (status == MPG123_DONE)
            break;
        if (status == MPG123_NEW_FORMAT)
            throw ComponentError(
                QStringLiteral("\"%1\" changes its sample rate or channels midway; a WAV file "
                               "cannot hold that.")
                    .arg(run.sourceName()));
        if (status != MPG123_OK)
            throw ComponentError(QStringLiteral("\"%1\" is not an MP3 file, or it is damaged: %2")
                                     .arg(run.sourceName(), mpg123_strerror(decoder.get())));
        if (!wav.append(reinterpret_cast<const char*>(samples), static_cast<qint64>(bytes)))
            throw ComponentError(
                QStringLiteral("\"%1\" is too long for a WAV file, which holds at most 4 GB.")
                    .arg(run.sourceName()));
        run.report(frame);
    }
    wav.finish();
}
} // namespace

Mpg123Decoder::Mpg123Decoder(QObject* parent)
    : Mp3Play(parent), job_(*this, decode,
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
