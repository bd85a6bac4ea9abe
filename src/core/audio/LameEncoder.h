#pragma once

#include "core/audio/BackgroundJob.h"
#include "core/audio/ChunkPlan.h"
#include "core/audio/Mp3Enc.h"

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

    explicit LameEncoder(QObject* parent = nullptr, ChunkOptions chunking = {},
                         int kbps = DefaultBitRate);

    void setFiles(const QString& source, const QString& target) override;
    void startEncoding() override;
    int frameCount() const override;

  private:
    BackgroundJob job_;
};
