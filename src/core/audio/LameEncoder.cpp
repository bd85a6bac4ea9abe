#include "core/audio/LameEncoder.h"

#include "core/ComponentError.h"

#include <algorithm>
#include <lame.h>
#include <memory>
#include <new>
#include <sndfile.h>
#include <vector>

namespace {
using WavFile = std::unique_ptr<SNDFILE, decltype(&sf_close)>;
using Encoder = std::unique_ptr<lame_global_flags, decltype(&lame_close)>;

constexpr int BitRate = 128;
constexpr int ChunkFrames = 4096;
constexpr int MpegSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

ComponentError unsupported(const JobRun& run, const QString& why) {
    return ComponentError(
        QStringLiteral("\"%1\" cannot be encoded: %2").arg(run.sourceName(), why));
}

bool isPcm(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

WavFile openWav(JobRun& run, SF_INFO& info) {
    WavFile wav(sf_open_fd(run.source().handle(), SFM_READ, &info, SF_FALSE), &sf_close);
    if (!wav)
        throw unsupported(run, QString::fromUtf8(sf_strerror(nullptr)));
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        throw unsupported(run, QStringLiteral("it is not a WAV file."));
    if (!isPcm(info.format))
        throw unsupported(run, QStringLiteral("its samples are not 8, 16, 24 or 32-bit integer "
                                              "or floating-point PCM."));
    if (info.channels != 1 && info.channels != 2)
        throw unsupported(
            run, QStringLiteral("it has %1 channels; MP3 holds one or two.").arg(info.channels));
    if (std::ranges::find(MpegSampleRates, info.samplerate) == std::end(MpegSampleRates))
        throw unsupported(
            run,
            QStringLiteral("MP3 does not allow its sample rate of %1 Hz.").arg(info.samplerate));
    return wav;
}

Encoder startEncoder(const JobRun& run, const SF_INFO& info) {
    Encoder lame(lame_init(), &lame_close);
    if (!lame)
        throw std::bad_alloc();
    lame_set_num_channels(lame.get(), info.channels);
    lame_set_in_samplerate(lame.get(), info.samplerate);
    lame_set_num_samples(lame.get(), static_cast<unsigned long>(info.frames));
    lame_set_brate(lame.get(), BitRate);
    if (lame_init_params(lame.get()) < 0)
        throw unsupported(run, QStringLiteral("the MP3 encoder does not accept its format."));
    return lame;
}

bool isFloat(int format) {
    const int samples = format & SF_FORMAT_SUBMASK;
    return samples == SF_FORMAT_FLOAT || samples == SF_FORMAT_DOUBLE;
}

// Integer samples go to LAME at full precision, scaled to the range of int;
// float samples as they are, so that peaks above full scale are kept.
sf_count_t readFrames(SNDFILE* wav, int* pcm, int frames) {
    return sf_readf_int(wav, pcm, frames);
}
sf_count_t readFrames(SNDFILE* wav, float* pcm, int frames) {
    return sf_readf_float(wav, pcm, frames);
}
int encodeFrames(lame_t lame, const int* pcm, int frames, int channels, unsigned char* mp3,
                 int mp3Size) {
    return channels == 2 ? lame_encode_buffer_interleaved_int(lame, pcm, frames, mp3, mp3Size)
                         : lame_encode_buffer_int(lame, pcm, pcm, frames, mp3, mp3Size);
}
int encodeFrames(lame_t lame, const float* pcm, int frames, int channels, unsigned char* mp3,
                 int mp3Size) {
    return channels == 2
               ? lame_encode_buffer_interleaved_ieee_float(lame, pcm, frames, mp3, mp3Size)
               : lame_encode_buffer_ieee_float(lame, pcm, pcm, frames, mp3, mp3Size);
}

template <class Sample>
void encodeSamples(JobRun& run, SNDFILE* wav, const SF_INFO& info, lame_t lame) {
    const int frameSize = lame_get_framesize(lame);
    run.setTotal((info.frames + frameSize - 1) / frameSize);

    std::vector<Sample> pcm(std::size_t{ChunkFrames} * info.channels);
    std::vector<unsigned char> mp3(ChunkFrames * 5 / 4 + 7200); // LAME's worst case
    const int mp3Size = static_cast<int>(mp3.size());
    const auto written = [&](int bytes) {
        if (bytes < 0)
            throw ComponentError(QStringLiteral("Cannot encode \"%1\": the MP3 encoder failed "
                                                "(error %2).")
                                     .arg(run.sourceName())
                                     .arg(bytes));
        run.output().write(reinterpret_cast<const char*>(mp3.data()), bytes);
    };
    sf_count_t consumed = 0;
    while (!run.stopRequested()) {
        const auto frames = static_cast<int>(readFrames(wav, pcm.data(), ChunkFrames));
        if (frames <= 0)
            break;
        written(encodeFrames(lame, pcm.data(), frames, info.channels, mp3.data(), mp3Size));
        consumed += frames;
        run.report(consumed / frameSize);
    }
    if (sf_error(wav) != SF_ERR_NO_ERROR)
        throw ComponentError(
            QStringLiteral("Cannot read \"%1\": %2").arg(run.sourceName(), sf_strerror(wav)));
    written(lame_encode_flush(lame, mp3.data(), mp3Size));

    // The information frame takes the place of the empty one that LAME put
    // first, now that the length is known.
    const size_t tagBytes = lame_get_lametag_frame(lame, mp3.data(), mp3.size());
    if (tagBytes > 0 && tagBytes <= mp3.size()) {
        run.output().seek(0);
        written(static_cast<int>(tagBytes));
    }
}

void encode(JobRun& run) {
    SF_INFO info{};
    const WavFile wav = openWav(run, info);
    const Encoder lame = startEncoder(run, info);
    if (isFloat(info.format))
        encodeSamples<float>(run, wav.get(), info, lame.get());
    else
        encodeSamples<int>(run, wav.get(), info, lame.get());
}
} // namespace

LameEncoder::LameEncoder(QObject* parent)
    : Mp3Enc(parent), job_(*this, encode,
                                  {[this](int position) { emit encodeProgress(position); },
                                   [this](const QString& reason) { emit failed(reason); }}) {}

void LameEncoder::setFiles(const QString& source, const QString& target) {
    job_.setFiles(source, target);
}

void LameEncoder::startEncoding() {
    job_.start();
}

int LameEncoder::frameCount() const {
    return job_.total();
}
