// WAV files of any bytes (up to 64 KiB) given to the real encoder: its WAV
// check, and the encode of what it accepts, until it completes or refuses.
#include "FuzzSupport.h"

#include "core/audio/LameEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return -1;
    startFuzzApplication();
    LameEncoder encoder;
    bool ended = false;
    QObject::connect(&encoder, &Mp3Enc::encodeProgress, [&](int position) {
        ended = ended || position == encoder.frameCount();
    });
    QObject::connect(&encoder, &Mp3Enc::failed, [&] { ended = true; });
    encoder.setFiles(inputFile(data, size, QStringLiteral("in.wav")),
                     scratchPath(QStringLiteral("out.mp3")));
    encoder.startEncoding();
    runUntil([&] { return ended; });
    return 0;
}
