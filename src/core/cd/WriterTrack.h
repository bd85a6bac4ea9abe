#pragma once

#include <QString>
#include <algorithm>
#include <memory>
#include <sndfile.h>

// A WAV file accepted as an audio CD track: RIFF WAVE, 44.1 kHz, 16-bit PCM,
// stereo, at least one sample. The same check serves every way of writing.
struct WriterTrack {
    static constexpr int SectorBytes = 2352; // one CD audio sector: 588 stereo frames
    static constexpr int FrameBytes = 4;
    static constexpr qint64 MinSectors = 300; // four seconds, the shortest track a disc holds

    QString path;
    qint64 frames = 0;

    qint64 bytes() const { return frames * FrameBytes; }
    // Whole sectors the track takes; the last one is padded with silence.
    qint64 sectors() const { return (bytes() + SectorBytes - 1) / SectorBytes; }
    // Sectors the track takes on a disc: a shorter one is padded with silence
    // to four seconds, as libburn pads it.
    qint64 discSectors() const { return std::max(sectors(), MinSectors); }
};

// Checks `path` and returns it as a track; throws a ComponentError that
// names the file and the reason when it cannot be one.
WriterTrack acceptWriterTrack(const QString& path);

// Reads a track's samples as the disc holds them: 16-bit little-endian,
// left and right interleaved. Throws a ComponentError when the file has
// changed since it was accepted or cannot be read to its end.
class WriterTrackReader {
  public:
    explicit WriterTrackReader(const WriterTrack& track);

    // Fills `buffer` with up to `frames` frames; returns how many were read,
    // 0 at the end of the track.
    qint64 read(char* buffer, qint64 frames);
    qint64 framesLeft() const { return left_; }

  private:
    WriterTrack track_;
    std::unique_ptr<SNDFILE, decltype(&sf_close)> file_;
    qint64 left_;
};
