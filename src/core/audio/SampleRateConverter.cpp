/*
 * Wraps a libsamplerate converter for interleaved 16-bit audio. convert() turns each block into
 * floats and hands it to process(), which loops src_process through a fixed 4096-frame output
 * buffer and appends the 16-bit results to the caller's vector. finish() sets end_of_input to
 * flush what the converter still holds, so it comes after the last convert().
 */
#include "core/audio/SampleRateConverter.h"

#include "core/ComponentError.h"

#include <samplerate.h>

namespace {
constexpr long ChunkFrames = 4096;
} // namespace

SampleRateConverter::SampleRateConverter(int fromRate, int toRate, int channels)
    : state_(nullptr, &src_delete), ratio_(double(toRate) / double(fromRate)), channels_(channels) {
    int error = 0;
    state_.reset(src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error));
    if (!state_ || src_is_valid_ratio(ratio_) == 0)
        throw ComponentError(QStringLiteral("Cannot convert %1 Hz to %2 Hz: %3")
                                 .arg(fromRate)
                                 .arg(toRate)
                                 .arg(QString::fromUtf8(src_strerror(error))));
    output_.resize(std::size_t(ChunkFrames) * std::size_t(channels));
}

SampleRateConverter::~SampleRateConverter() = default;

void SampleRateConverter::convert(std::span<const qint16> samples, std::vector<qint16>& out) {
    input_.resize(samples.size());
    src_short_to_float_array(samples.data(), input_.data(), static_cast<int>(samples.size()));
    process(input_, false, out);
}

void SampleRateConverter::finish(std::vector<qint16>& out) {
    process({}, true, out);
}

// Feeds `input` through in output-sized steps until the converter has taken
// all of it (and, for the last call, has nothing more to give).
void SampleRateConverter::process(std::span<const float> input, bool last,
                                  std::vector<qint16>& out) {
    SRC_DATA data{};
    data.src_ratio = ratio_;
    data.end_of_input = last ? 1 : 0;
    data.data_in = input.data();
    // Input is counted in whole frames, so `samples` must hold a multiple of channels_; 8192
    // stereo samples make 4096 frames.
    data.input_frames = static_cast<long>(input.size()) / channels_;
    for (;;) {
        data.data_out = output_.data();
        data.output_frames = ChunkFrames;
        if (const int error = src_process(state_.get(), &data))
            throw ComponentError(QStringLiteral("The sample rate conversion failed: %1")
                                     .arg(QString::fromUtf8(src_strerror(error))));
        const std::size_t made = std::size_t(data.output_frames_gen) * std::size_t(channels_);
        const std::size_t at = out.size();
        out.resize(at + made);
        src_float_to_short_array(output_.data(), out.data() + at, static_cast<int>(made));
        data.data_in += data.input_frames_used * channels_;
        data.input_frames -= data.input_frames_used;
        // Returns once all input is taken; on the last call it keeps looping until src_process
        // produces nothing, because filtered output remains after the input ends. A full output
        // buffer also loops again.
        if (data.input_frames == 0 && (!last || data.output_frames_gen == 0))
            return;
    }
}
