// WAV files of any bytes checked as audio CD tracks, and what is accepted read
// to its end as the disc would hold it.
#include "FuzzSupport.h"

#include "core/ComponentError.h"
#include "core/cd/WriterTrack.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApplication();
    try {
        const WriterTrack track = acceptWriterTrack(inputFile(data, size, QStringLiteral("t.wav")));
        WriterTrackReader reader(track);
        std::array<char, 588 * WriterTrack::FrameBytes> sector;
        while (reader.read(sector.data(), 588) > 0) {
        }
    } catch (const ComponentError&) {
    }
    return 0;
}
