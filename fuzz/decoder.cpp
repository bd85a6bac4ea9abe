// MP3 files of any bytes (up to 64 KiB) decoded to WAV by the real decoder,
// on its worker thread, until it completes or refuses.
#include "FuzzSupport.h"

#include "core/audio/Mpg123Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return -1; // keeps each run short; longer inputs add no new paths
    startFuzzApplication();
    Mpg123Decoder decoder;
    bool ended = false;
    QObject::connect(&decoder, &Mp3Play::decodeProgress, [&](int position) {
        ended = ended || position == decoder.progressTotal();
    });
    QObject::connect(&decoder, &Mp3Play::failed, [&] { ended = true; });
    decoder.setFiles(inputFile(data, size, QStringLiteral("in.mp3")),
                     scratchPath(QStringLiteral("out.wav")));
    decoder.startDecoding();
    runUntil([&] { return ended; });
    return 0;
}
