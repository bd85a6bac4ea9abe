#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <lame.h>
#include <memory>
#include <span>
#include <vector>

class WavInput;

// One LAME encoder, set up as the lame tool is with `--noreplaygain -b KBPS`
// (CBR with LAME's information frame) for the whole of a WAV source. lame_init_params() rewrites
// tables that every instance shares: create all instances on one thread before any of them encodes.
class LameInstance {
  public:
    LameInstance(const WavInput& wav, int kbps);

    int frameSamples() const { return lame_get_framesize(lame_.get()); }
    int outputRate() const { return lame_get_out_samplerate(lame_.get()); }
    int kbps() const { return lame_get_brate(lame_.get()); }

    // What an encode hands on and watches, block by block.
    struct Blocks {
        std::function<void(std::span<const uint8_t>)> output;
        std::function<void(int samples)> encoded;
        std::function<bool()> stopped;
    };
    // Encodes sample frames [first, last) of `wav`, then flushes the encoder;
    // false if it stopped first.
    bool encode(WavInput& wav, qint64 first, qint64 last, const Blocks& blocks);
    // The information frame for what was encoded, after encode().
    QByteArray infoFrame() const;

  private:
    template <class Sample> bool encodeSamples(WavInput& wav, qint64 count, const Blocks& blocks);
    void hand(const Blocks& blocks, int bytes);

    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame_;
    QString sourceName_;
    int channels_ = 0;
    std::vector<unsigned char> mp3_;
};
