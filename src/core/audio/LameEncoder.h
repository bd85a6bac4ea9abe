#pragma once

#include "core/audio/BackgroundJob.h"
#include "core/audio/ChunkPlan.h"
#include "core/audio/Mp3Enc.h"

#include <array>

class JobRun;

// Encodes a WAV file (8, 16, 24, 32-bit integer or float PCM, mono or stereo,
// at a sample rate MPEG audio allows) with LAME as the lame tool does with
// `--noreplaygain -b 128`: 128 kbit/s CBR (or the bit rate given) with the LAME
// information frame. The WAV's LIST/INFO title, artist, album, year, comment
// and genre become an ID3v2.4 tag before the audio and an ID3v1 tag after it.
// On several cores a file is encoded in chunks by several LAME instances at
// once; the result decodes exactly as a serial encode. Positions count MPEG
// frames encoded.
class LameEncoder : public Mp3Enc {
  public:
    static constexpr int DefaultBitRate = 128; // kbit/s
    // The bit rates of MPEG audio (LAME takes the nearest that the sample rate allows).
    static constexpr std::array BitRates{8,  16,  24,  32,  40,  48,  56,  64,  80,
                                         96, 112, 128, 144, 160, 192, 224, 256, 320};

    explicit LameEncoder(QObject* parent = nullptr, ChunkOptions chunking = {},
                         int kbps = DefaultBitRate);

    void setFiles(const QString& source, const QString& target) override;
    void startEncoding() override;
    int frameCount() const override;

  private:
    BackgroundJob job_;
};

// The encode itself, on the calling thread: the source of `run` into its
// output, as LameEncoder does it. Returns early when the run is stopped.
void encodeWavToMp3(JobRun& run, int kbps, const ChunkOptions& chunking);
