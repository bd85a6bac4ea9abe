#pragma once

#include "core/tags/MpegAudio.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>

class QFile;
struct mpg123_handle_struct;

// The samples of an MP3 file as libmpg123 decodes them, one MPEG frame at a
// time: 16-bit little-endian, at the source's own rate and channel count,
// from the first frame the MP3 test finds to the end of its audio (libmpg123
// alone would start at the file's start and could take junk before that
// frame for audio). Every frame that decodes is kept: decoding ends at the
// first one that does not, and damagedEnd() then says so.
class Mp3Samples {
  public:
    // Throws a ComponentError naming the file (`name`) when `file` holds no
    // MP3 audio that decodes. `file` is open for reading and outlives this.
    Mp3Samples(QFile& file, QString name);
    ~Mp3Samples();
    Mp3Samples(const Mp3Samples&) = delete;
    Mp3Samples& operator=(const Mp3Samples&) = delete;

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // MPEG frames in the file, as libmpg123 estimates them; for progress.
    qint64 frameEstimate() const;

    struct Frame {
        std::span<const char> bytes;
        qint64 number; // of the MPEG frame, from 0
    };
    // The next frame's samples; nothing at the end of the audio or at the
    // first frame that does not decode. Throws a ComponentError when the
    // first frame does not decode or the format changes midway.
    std::optional<Frame> next();
    // Sample frames (one sample of every channel) handed out so far.
    qint64 sampleFrames() const { return sampleFrames_; }
    // After the end: decoding stopped at a damaged frame, or the file goes on
    // with the start of a frame that could not be decoded (a cut end), rather
    // than with a tag or padding.
    bool damagedEnd() const;

  private:
    class Stream;

    QFile& file_;
    QString name_;
    MpegAudio audio_;
    std::unique_ptr<Stream> stream_;
    std::unique_ptr<mpg123_handle_struct, void (*)(mpg123_handle_struct*)> decoder_;
    int rate_ = 0;
    int channels_ = 0;
    qint64 sampleFrames_ = 0;
    qint64 decodedEnd_ = 0; // where the last good frame ends in the audio
    bool failedMidway_ = false;
};
