#pragma once

#include "core/cd/CdioDisc.h"
#include "core/cd/TrackChecksums.h"
#include "core/tags/SongTags.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// Rips tracks straight to MP3 files. Each track is read into a temporary WAV
// file that carries its tags, then encoded (as `quelta encode` does it: the
// tags become ID3v2.4 and ID3v1) on a thread of its own while the next track
// is read; the WAV goes once encoded. The reader waits for the encoder only
// when a whole track it read still waits to be encoded. Destroying it stops
// an encode that still runs, discarding it.
class Mp3RipPipeline {
  public:
    // What became of one track's MP3.
    struct Encoded {
        int track = 0;
        QString mp3;
        QString failure; // empty when the MP3 was written
    };
    using Report = std::function<void(const Encoded&)>;

    // The temporary WAVs go into a hidden folder in `scratchFolder`; `encoded`
    // hears of each track as its encode ends, on the encoder's thread. `stop`
    // ends the reading and the encoding, and nothing stopped is left under an
    // MP3's name. Throws a ComponentError when the folder cannot be made.
    Mp3RipPipeline(const QString& scratchFolder, int kbps, std::stop_token stop, Report encoded);

    // Reads `track` as ripTrackToWav() does and hands it to the encoder for
    // `mp3`. Returns the checksums of the read, or nothing when it was stopped;
    // throws a ComponentError when the track cannot be read.
    std::optional<TrackChecksums> rip(const CdioDisc& disc, const CdioDisc::Track& track,
                                      const QString& mp3, const SongTags& tags, int offset,
                                      bool verify,
                                      const std::function<void(int sectorsDone)>& sectorsDone);
    // Waits for every encode handed over; what became of each, in order.
    QList<Encoded> finish();

  private:
    struct Job {
        int track;
        QString wav;
        QString mp3;
    };
    void encodeAll(std::stop_token stop);
    Encoded encode(const Job& job, std::stop_token stop) const;

    int kbps_;
    std::stop_token stop_;
    Report encoded_;
    QTemporaryDir scratch_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Job> waiting_;
    bool closed_ = false;
    QList<Encoded> results_;
    std::jthread encoder_; // after all it uses, so that it ends first
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
};
