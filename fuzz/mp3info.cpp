// MP3 files of any bytes opened by the MP3 information component, every value
// read, and the tag written back.
#include "FuzzSupport.h"

#include "core/ComponentError.h"
#include "core/tags/Mp3Info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApplication();
    Mp3Info info;
    try {
        info.openFile(inputFile(data, size, QStringLiteral("song.mp3")));
        const QString texts = info.artist() + info.album() + info.title() + info.comment() +
                              info.genreName(info.genre());
        const long values = info.year() + info.bitRate() + info.sampleFrequency() + info.layer() +
                            info.copyrighted() + info.errorProtected() + info.stereo() +
                            info.original();
        info.setTitle(texts.left(40) + QString::number(values));
        info.writeTag();
    } catch (const ComponentError&) {
    }
    return 0;
}
