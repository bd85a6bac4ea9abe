#pragma once

#include "core/tags/SongTags.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <sndfile.h>

class Mp3CdStream;

// A file accepted as an audio CD track: a RIFF WAVE file of 44.1 kHz, 16-bit
// PCM, stereo, or (from the command line) an MP3 file, decoded while it is
// written; at least one sample. The same check serves every way of writing.
struct WriterTrack {
    static constexpr int SectorBytes = 2352; // one CD audio sector: 588 stereo frames
    static constexpr int FrameBytes = 4;
    static constexpr qint64 MinSectors = 300; // four seconds, the shortest track a disc holds

    enum class Source { Wav, Mp3 };

    QString path;
    qint64 frames = 0; // CD frames: an MP3's after conversion to 44.1 kHz stereo
    Source source = Source::Wav;
    SongTags tags; // a WAV's LIST/INFO, an MP3's ID3 tags: its CD-TEXT

    qint64 bytes() const { return frames * FrameBytes; }
    // Whole sectors the track takes; the last one is padded with silence.
    qint64 sectors() const { return (bytes() + SectorBytes - 1) / SectorBytes; }
    // Sectors the track takes on a disc: a shorter one is padded with silence
    // to four seconds, as libburn pads it.
    qint64 discSectors() const { return std::max(sectors(), MinSectors); }
};

// Checks the WAV file `path` and returns it as a track; throws a
// ComponentError that names the file and the reason when it cannot be one.
WriterTrack acceptWriterTrack(const QString& path);
// The same for a WAV or an MP3 file. An MP3 is decoded to its end here, so
// that its length is exact and a file that does not decode is refused before
// anything is written.
WriterTrack acceptWavOrMp3Track(const QString& path);

// Reads a track's samples as the disc holds them: 16-bit little-endian,
// left and right interleaved. Throws a ComponentError when the file has
// changed since it was accepted or cannot be read to its end.
class WriterTrackReader {
  public:
    explicit WriterTrackReader(const WriterTrack& track);
    ~WriterTrackReader();
    WriterTrackReader(const WriterTrackReader&) = delete;
    WriterTrackReader& operator=(const WriterTrackReader&) = delete;

    // Fills `buffer` with up to `frames` frames; returns how many were read,
    // 0 at the end of the track.
    qint64 read(char* buffer, qint64 frames);
    qint64 framesLeft() const { return left_; }

  private:
    qint64 readWav(char* buffer, qint64 frames);
    qint64 readMp3(char* buffer, qint64 frames);

    WriterTrack track_;
    std::unique_ptr<SNDFILE, decltype(&sf_close)> wav_;
    std::unique_ptr<Mp3CdStream> mp3_;
    qint64 left_;
};
