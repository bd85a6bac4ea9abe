#pragma once

#include "core/tags/SongTags.h"

#include <QString>
#include <memory>
#include <sndfile.h>

class JobRun;

// The song tags of an open sound file's LIST/INFO chunk.
SongTags infoChunkTags(SNDFILE* file);

// A reader of the job's WAV source with a read position of its own, so that
// several readers share the one open descriptor (each chunk of an encode
// reads through its own).
class WavInput {
  public:
    // The source of `run`, refused with a reason unless it holds samples that
    // the encoder takes: a WAV file of integer or floating-point PCM, one or
    // two channels, at a sample rate that MPEG audio allows.
    static WavInput open(JobRun& run);
    // Another reader of the same source, at its start.
    WavInput another() const;

    WavInput(WavInput&&) noexcept;
    ~WavInput();

    const QString& name() const { return name_; }
    const SF_INFO& info() const { return info_; }
    bool floatingPoint() const;
    // The song tags of the file's LIST/INFO chunk.
    SongTags tags() const;
    void seek(qint64 frame);
    // Reads up to `frames` sample frames, fewer only at the end of the file;
    // throws when the file cannot be read.
    int read(int* samples, int frames);
    int read(float* samples, int frames);

  private:
    struct Cursor;
    WavInput(int descriptor, QString name);
    int checked(sf_count_t got);

    QString name_;
    std::unique_ptr<Cursor> cursor_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
};
