#pragma once

#include "core/tags/SongTags.h"

#include <QByteArray>
#include <QIODevice>

// A RIFF WAVE file of 16-bit little-endian PCM, written as the samples come;
// finish() fills in the sizes. Its header can describe at most 4 GB of samples.
// Song tags that are not empty go into a LIST/INFO chunk before the samples.
class WavWriter {
  public:
    static constexpr qint64 MaxDataBytes = 0xFFFFFFFFLL - 36; // the RIFF size is 32-bit
    // (less the LIST chunk)

    WavWriter(QIODevice& output, int sampleRate, int channels, const SongTags& tags = {});

    // Appends samples; false, with nothing written, when they would take the
    // file past what its header can describe.
    [[nodiscard]] bool append(const char* samples, qint64 bytes);
    void finish();

  private:
    QByteArray header() const;

    QIODevice& output_;
    int sampleRate_;
    int channels_;
    QByteArray info_; // the LIST chunk, or nothing
    qint64 dataBytes_ = 0;
};
