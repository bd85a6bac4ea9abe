// Playlist files: the field reader every playlist Open goes through.
#include "FuzzSupport.h"

#include "core/ComponentError.h"
#include "core/text/ListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApplication();
    try {
        ListFile::FieldReader reader(inputFile(data, size, QStringLiteral("list.m3u")));
        while (reader.next()) {
        }
    } catch (const ComponentError&) {
    }
    return 0;
}
