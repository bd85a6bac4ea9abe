#pragma once

#include "core/audio/BackgroundJob.h"
#include "core/audio/Mp3Play.h"

#include <mutex>

// Decodes MPEG audio with libmpg123 into a WAV file of 16-bit samples at the
// source's own sample rate and channel count, from the first frame the MP3
// test finds. Every frame that decodes is kept: a damaged or cut end ends the
// WAV file at the last good frame, and the completion note says so. The
// source's title, artist, album, year, comment and genre go into the WAV's
// LIST/INFO chunk. Positions count MPEG frames.
class Mpg123Decoder : public Mp3Play {
  public:
    explicit Mpg123Decoder(QObject* parent = nullptr);

    void setFiles(const QString& source, const QString& target) override;
    void startDecoding() override;
    int progressTotal() const override;
    QString completionNote() const override;

  private:
    void setCompletionNote(const QString& note);

    mutable std::mutex noteMutex_; // set on the worker thread, read on the owner's
    QString completionNote_;
    BackgroundJob job_; // last, so that its worker stops before the rest goes
};
