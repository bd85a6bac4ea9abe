/*
 * Wraps one LAME encoder set up for a whole WAV source. encode seeks the WAV to the first frame,
 * then reads it in blocks of 4096 sample frames. Each block's MP3 bytes go through hand to
 * Blocks::output, and the frames read go to Blocks::encoded. The encoder is flushed only if the
 * encode was not stopped. The buffer mp3_ is reused for every block, for the flush and for
 * infoFrame, and LAME's failures become ComponentErrors.
 */
#include "core/audio/LameInstance.h"

#include "core/ComponentError.h"
#include "core/audio/WavInput.h"

#include <algorithm>
#include <new>

namespace {
constexpr int BlockFrames = 4096; // sample frames read and encoded at a time

int encodeBlock(lame_t lame, const int* pcm, int frames, int channels, unsigned char* mp3,
                int mp3Size) {
    // Stereo samples are interleaved. A mono block is a single buffer, passed as both channel
    // arguments.
    return channels == 2 ? lame_encode_buffer_interleaved_int(lame, pcm, frames, mp3, mp3Size)
                         : lame_encode_buffer_int(lame, pcm, pcm, frames, mp3, mp3Size);
}

int encodeBlock(lame_t lame, const float* pcm, int frames, int channels, unsigned char* mp3,
                int mp3Size) {
    return channels == 2
               ? lame_encode_buffer_interleaved_ieee_float(lame, pcm, frames, mp3, mp3Size)
               : lame_encode_buffer_ieee_float(lame, pcm, pcm, frames, mp3, mp3Size);
}
} // namespace

LameInstance::LameInstance(const WavInput& wav, int kbps)
    : lame_(lame_init(), &lame_close), sourceName_(wav.name()), channels_(wav.info().channels),
      mp3_(BlockFrames * 5 / 4 + 7200) { // LAME's worst case for a block
    if (!lame_)
        throw std::bad_alloc();
    lame_set_num_channels(lame_.get(), channels_);
    lame_set_in_samplerate(lame_.get(), wav.info().samplerate);
    // The sample count is always the whole source, even when this instance encodes only part of
    // it.
    lame_set_num_samples(lame_.get(), static_cast<unsigned long>(wav.info().frames));
    lame_set_brate(lame_.get(), kbps);
    if (lame_init_params(lame_.get()) < 0)
        throw ComponentError(QStringLiteral("\"%1\" cannot be encoded: the MP3 encoder does not "
                                            "accept its format.")
                                 .arg(sourceName_));
}

bool LameInstance::encode(WavInput& wav, qint64 first, qint64 last, const Blocks& blocks) {
    // `first` and `last` are sample frames, so this encodes last - first frames.
    wav.seek(first);
    const bool done = wav.floatingPoint() ? encodeSamples<float>(wav, last - first, blocks)
                                          : encodeSamples<int>(wav, last - first, blocks);
    // The flush goes through hand like every block, so a negative result from it throws too.
    if (done)
        hand(blocks, lame_encode_flush(lame_.get(), mp3_.data(), static_cast<int>(mp3_.size())));
    return done;
}

template <class Sample>
bool LameInstance::encodeSamples(WavInput& wav, qint64 count, const Blocks& blocks) {
    std::vector<Sample> pcm(std::size_t{BlockFrames} * static_cast<std::size_t>(channels_));
    while (count > 0) {
        // A stop is noticed before each block, so it takes effect within at most 4096 sample
        // frames.
        if (blocks.stopped())
            return false;
        const int frames =
            wav.read(pcm.data(), static_cast<int>(std::min<qint64>(count, BlockFrames)));
        // A zero read while frames remain means the file is shorter than its header says. Throwing
        // here keeps the loop from spinning forever.
        if (frames == 0)
            throw ComponentError(QStringLiteral("Cannot read \"%1\": the file ended before its "
                                                "last sample.")
                                     .arg(sourceName_));
        hand(blocks, encodeBlock(lame_.get(), pcm.data(), frames, channels_, mp3_.data(),
                                 static_cast<int>(mp3_.size())));
        // This reports sample frames; encodeSerially turns them into MPEG frames.
        blocks.encoded(frames);
        count -= frames;
    }
    // A stop during the last block still returns false, so encode skips the flush.
    return !blocks.stopped();
}

void LameInstance::hand(const Blocks& blocks, int bytes) {
    // LAME returns a negative number as an error code, and the message includes it.
    if (bytes < 0)
        throw ComponentError(
            QStringLiteral("Cannot encode \"%1\": the MP3 encoder failed (error %2).")
                .arg(sourceName_)
                .arg(bytes));
    // The span points into mp3_, which the next block overwrites, so output must use the bytes
    // before it returns.
    blocks.output(std::span(mp3_).first(static_cast<std::size_t>(bytes)));
}

QByteArray LameInstance::infoFrame() const {
    QByteArray frame(static_cast<qsizetype>(mp3_.size()), '\0');
    const size_t bytes = lame_get_lametag_frame(
        lame_.get(), reinterpret_cast<unsigned char*>(frame.data()), mp3_.size());
    // A size larger than the buffer means the frame did not fit. The result is then empty, and
    // encodeSerially keeps the placeholder frame.
    frame.resize(bytes <= mp3_.size() ? static_cast<qsizetype>(bytes) : 0);
    return frame;
}
