#pragma once

#include "core/audio/Mp3Samples.h"
#include "core/audio/SampleRateConverter.h"

#include <QFile>
#include <QString>
#include <memory>
#include <vector>

// An MP3 file's samples as an audio CD holds them, decoded as they are read:
// 44.1 kHz, 16-bit little-endian, stereo. Another rate goes through the
// sample rate converter and comes out at exactly cdFrames() of the decoded
// length, cut or padded with silence by the converter's last few samples;
// mono is played on both channels. A 44.1 kHz stereo file gives the
// decoder's samples unchanged.
class Mp3CdStream {
  public:
    static constexpr int CdRate = 44100;

    // Throws a ComponentError naming the file when it is no MP3 that decodes.
    explicit Mp3CdStream(const QString& path);

    // The CD frames that `frames` decoded frames at `rate` Hz become.
    static qint64 cdFrames(qint64 frames, int rate);
    // The CD frames the file at `path` gives, from decoding it to its end:
    // the frame count an encoder wrote into the file is no promise (a cut or
    // damaged file, an edit after encoding, or none at all), and a track's
    // length must be exact before the first sector is written.
    static qint64 countCdFrames(const QString& path);

    // Fills `buffer` with up to `frames` CD frames; returns how many, 0 at the end.
    qint64 read(char* buffer, qint64 frames);

  private:
    struct Opened;
    explicit Mp3CdStream(Opened opened);
    static Opened open(const QString& path);
    bool decodeMore();
    void stereoFrom(std::size_t first);

    std::unique_ptr<QFile> file_;
    std::unique_ptr<Mp3Samples> mp3_;
    std::unique_ptr<SampleRateConverter> converter_; // none at 44.1 kHz
    std::vector<qint16> decoded_;                    // the last MPEG frame, in host order
    std::vector<qint16> pending_;                    // CD samples not yet read, in host order
    std::size_t taken_ = 0;                          // samples of pending_ already read
    qint64 produced_ = 0;                            // CD frames put into pending_ so far
    bool ended_ = false;
};
