/*
 * Runs one WAV-to-MP3 encode on a JobRun. encodeWavToMp3 writes the ID3v2 tag, then encodes the
 * audio, then appends the ID3v1 tag. encodeAudio asks planChunks whether to split the work; it
 * either encodes serially or runs encodeInChunks. When the chunked encode finds no seam, it seeks
 * back to where the audio began and encodes the file serially. LameEncoder only wraps that
 * function in a BackgroundJob and turns its progress and failures into signals.
 */
#include "core/audio/LameEncoder.h"

#include "core/audio/ChunkedEncoding.h"
#include "core/audio/LameInstance.h"
#include "core/audio/WavInput.h"

#include <thread>

namespace {
void encodeSerially(JobRun& run, WavInput& wav, LameInstance& lame) {
    const qint64 start = run.output().pos();
    const int frameSamples = lame.frameSamples();
    // The total counts MPEG frames, rounded up: 10000 sample frames at 1152 per frame give (10000
    // + 1151) / 1152 = 9.
    run.setTotal((wav.info().frames + frameSamples - 1) / frameSamples);
    qint64 consumed = 0;
    const bool done =
        lame.encode(wav, 0, wav.info().frames,
                    {[&](std::span<const uint8_t> bytes) {
                         run.output().write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qint64>(bytes.size()));
                     },
                     [&](int samples) {
                         consumed += samples;
                         // Progress counts only whole MPEG frames, since the division truncates.
                         run.report(consumed / frameSamples);
                     },
                     [&] { return run.stopRequested(); }});
    // A stopped encode keeps LAME's empty first frame, because infoFrame() is only valid after a
    // full encode and flush.
    if (!done)
        return;
    // The information frame takes the place of the empty one that LAME put
    // first, now that the length is known.
    const QByteArray infoFrame = lame.infoFrame();
    if (!infoFrame.isEmpty()) {
        // `start` is the position after any ID3v2 tag, where LAME's placeholder frame was written.
        run.output().seek(start);
        run.output().write(infoFrame);
    }
}

void encodeAudio(JobRun& run, WavInput& wav, int kbps, const ChunkOptions& chunking) {
    const qint64 start = run.output().pos();
    LameInstance lame(wav, kbps);
    const EncodeLayout layout{wav.info().frames, wav.info().samplerate, lame.outputRate(),
                              lame.frameSamples(), lame.kbps()};
    // A cores option of zero or less means use the hardware's thread count.
    const int cores =
        chunking.cores > 0 ? chunking.cores : static_cast<int>(std::thread::hardware_concurrency());
    const ChunkPlan plan = planChunks(layout, cores, chunking);
    if (plan.serial()) {
        encodeSerially(run, wav, lame);
        return;
    }
    if (encodeInChunks(run, wav, std::move(lame), plan) || run.stopRequested())
        return;
    // A new instance is needed because `lame` was moved into encodeInChunks.
    LameInstance again(wav, kbps); // every other instance is gone by now
    run.output().seek(start);
    encodeSerially(run, wav, again);
}

} // namespace

// The audio between the source's tags: an ID3v2 tag before it and an ID3v1
// tag after it, when the WAV carries any.
void encodeWavToMp3(JobRun& run, int kbps, const ChunkOptions& chunking) {
    WavInput wav = WavInput::open(run);
    const SongTags tags = wav.tags();
    if (!tags.isEmpty())
        run.output().write(tags.id3v2());
    encodeAudio(run, wav, kbps, chunking);
    if (!tags.isEmpty() && !run.stopRequested()) {
        // An encode that seeked back to write the information frame leaves the position there, so
        // the position moves to the end first.
        run.output().seek(run.output().size());
        run.output().write(tags.id3v1());
    }
}

// chunking and kbps are captured by value, so every start encodes with the settings given at
// construction.
LameEncoder::LameEncoder(QObject* parent, ChunkOptions chunking, int kbps)
    : Mp3Enc(parent),
      job_(*this, [chunking, kbps](JobRun& run) { encodeWavToMp3(run, kbps, chunking); },
           {[this](int position) { emit encodeProgress(position); },
            [this](const QString& reason) { emit failed(reason); }}) {}

void LameEncoder::setFiles(const QString& source, const QString& target) {
    job_.setFiles(source, target);
}

void LameEncoder::startEncoding() {
    job_.start();
}

// This is the total that encodeSerially set with setTotal.
int LameEncoder::frameCount() const {
    return job_.total();
}
