// CUE sheets of any text opened as disc images by the CD reader, every track
// looked up and read to its end. The first input byte sets the size of the
// BIN file "disc.bin" beside the sheet (in sectors), so that tracks fit it or
// do not when the sheet's FILE line names it.
#include "FuzzSupport.h"
#include "core/ComponentError.h"
#include "core/cd/CdioDisc.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return -1;
    startFuzzApplication();
    QFile bin(scratchPath(QStringLiteral("disc.bin")));
    if (!bin.open(QIODevice::WriteOnly | QIODevice::Truncate) || !bin.resize(data[0] * 2352))
        return 0;
    bin.close();
    const QString cue = inputFile(data + 1, size - 1, QStringLiteral("disc.cue"));
    try {
        const CdioDisc disc(cue, true);
        for (int position = 1; position <= disc.trackCount(); ++position) {
            try {
                disc.readTrack(disc.audioTrack(position), false, std::stop_token(),
                               [](const char*, int) {});
            } catch (const ComponentError&) {
            }
        }
    } catch (const ComponentError&) {
    }
    return 0;
}
