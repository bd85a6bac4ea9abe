#pragma once

#include "core/audio/BackgroundJob.h"
#include "core/audio/Mp3Play.h"

// Decodes MPEG audio with libmpg123 into a WAV file of 16-bit samples at the
// source's own sample rate and channel count. Positions count MPEG frames.
class Mpg123Decoder : public Mp3Play {
  public:
    explicit Mpg123Decoder(QObject* parent = nullptr);

    void setFiles(const QString& source, const QString& target) override;
    void startDecoding() override;
    int progressTotal() const override;

  private:
    BackgroundJob job_;
};
