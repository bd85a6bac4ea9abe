#pragma once

#include <QtGlobal>
#include <memory>
#include <span>
#include <vector>

struct SRC_STATE_tag;

// Converts interleaved 16-bit samples from one sample rate to another with
// libsamplerate's medium-quality sinc converter: flat to 90 % of the lower
// Nyquist frequency, beyond the low-pass that MP3 encoders apply, and several
// times faster than its best one, which matters while a drive waits.
class SampleRateConverter {
  public:
    // Throws a ComponentError when libsamplerate refuses the conversion.
    SampleRateConverter(int fromRate, int toRate, int channels);
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    // Converts `samples` (whole frames) and appends what is ready to `out`.
    void convert(std::span<const qint16> samples, std::vector<qint16>& out);
    // After the last samples: appends the converter's rest to `out`.
    void finish(std::vector<qint16>& out);

  private:
    void process(std::span<const float> input, bool last, std::vector<qint16>& out);

    std::unique_ptr<SRC_STATE_tag, SRC_STATE_tag* (*)(SRC_STATE_tag*)> state_;
    double ratio_;
    int channels_;
    std::vector<float> input_;
    std::vector<float> output_;
};
