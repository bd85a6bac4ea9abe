/*
 * Reads tracks into WAV scratch files on the caller's thread and encodes them to MP3 on one
 * encoder thread. The two share the queue `waiting_` under `mutex_`, and `changed_` signals each
 * change to it. rip() waits for the queue to empty before reading, so at most one finished WAV
 * waits at a time. finish() closes the queue and joins the encoder; results come in the order
 * tracks were queued.
 */
#include "core/cd/Mp3RipPipeline.h"

#include "core/ComponentError.h"
#include "core/audio/BackgroundJob.h"
#include "core/audio/LameEncoder.h"
#include "core/cd/TrackRip.h"

#include <QDir>
#include <QFile>

Mp3RipPipeline::Mp3RipPipeline(const QString& scratchFolder, int kbps, std::stop_token stop,
                               Report encoded)
    : kbps_(kbps), stop_(std::move(stop)), encoded_(std::move(encoded)),
      scratch_(QDir(scratchFolder).filePath(QStringLiteral(".quelta-rip-XXXXXX"))) {
    if (!scratch_.isValid())
        throw ComponentError(
            QStringLiteral("Cannot make a folder for the tracks read in \"%1\": %2")
                .arg(scratchFolder, scratch_.errorString()));
    // The encoder starts only once the scratch folder exists, so the throw above leaves no thread
    // behind.
    encoder_ = std::jthread([this](std::stop_token encoderStop) { encodeAll(encoderStop); });
    // A stop of the rip also requests the encoder's stop, which wakes both the encoder's wait and
    // rip()'s wait on the encoder's token.
    onStop_.emplace(stop_, [this] { encoder_.request_stop(); });
}

std::optional<TrackChecksums>
Mp3RipPipeline::rip(const CdioDisc& disc, const CdioDisc::Track& track, const QString& mp3,
                    const SongTags& tags, int offset, bool verify,
                    const std::function<void(int sectorsDone)>& sectorsDone) {
    if (disc.isImageFile(mp3))
        throw ComponentError(QStringLiteral("\"%1\" belongs to the disc image being read; choose "
                                            "another MP3 file.")
                                 .arg(mp3));
    {
        // One track read ahead is enough to keep the encoder busy.
        std::unique_lock lock(mutex_);
        // Waiting on the encoder's token lets this return when the encoder is stopped, even with a
        // job still queued.
        changed_.wait(lock, encoder_.get_stop_token(), [this] { return waiting_.empty(); });
    }
    // A scratch file: it need not reach the disk before it is encoded.
    const QString wav = scratch_.filePath(QStringLiteral("track-%1.wav").arg(track.number));
    QFile output(wav);
    if (!output.open(QIODevice::WriteOnly))
        throw ComponentError(
            QStringLiteral("Cannot write \"%1\": %2").arg(wav, output.errorString()));
    TrackChecksums sums = trackChecksums(disc, track);
    const bool ripped =
        ripTrackInto(output, disc, track, offset, verify, stop_, sectorsDone, tags, &sums);
    output.close();
    // A stopped read leaves no WAV behind and queues nothing.
    if (!ripped) {
        output.remove();
        return std::nullopt;
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back({track.number, wav, mp3});
        changed_.notify_all();
    }
    return sums;
}

QList<Mp3RipPipeline::Encoded> Mp3RipPipeline::finish() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    encoder_.join();
    return results_;
}

void Mp3RipPipeline::encodeAll(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The loop ends when a stop cuts the wait short, when the queue is closed and empty, or when a
    // stop arrives; jobs still queued then are not encoded.
    while (changed_.wait(lock, stop, [this] { return !waiting_.empty() || closed_; }) &&
           !waiting_.empty() && !stop.stop_requested()) {
        const Job job = waiting_.front();
        waiting_.pop_front();
        // Wakes rip(), which waits for the queue to empty before reading the next track.
        changed_.notify_all();
        // Unlocked while encoding, so the reader can queue the next track meanwhile.
        lock.unlock();
        const Encoded result = encode(job, stop);
        QFile::remove(job.wav);
        // After a stop the report is skipped, but the result is still kept in results_.
        if (encoded_ && !stop.stop_requested())
            encoded_(result);
        lock.lock();
        results_.append(result);
    }
}

Mp3RipPipeline::Encoded Mp3RipPipeline::encode(const Job& job, std::stop_token stop) const {
    Encoded result{job.track, job.mp3, {}};
    try {
        JobRun run(job.wav, job.mp3, stop, [](int, int) {});
        encodeWavToMp3(run, kbps_, {});
        // complete() is called only for an encode that ran without a stop; a stopped one is
        // recorded as a failure.
        if (run.stopRequested())
            result.failure = QStringLiteral("The encode was stopped.");
        else
            run.complete();
    } catch (const ComponentError& e) {
        result.failure = e.reason();
    } catch (const std::exception& e) {
        result.failure = QString::fromLocal8Bit(e.what());
    }
    return result;
}
