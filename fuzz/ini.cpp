// Catalogue files of any bytes read with the profile-file rules: the lookups
// the download panel makes, and one section and key taken from the input itself.
#include "FuzzSupport.h"

#include "core/net/IniReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApplication();
    const QString path = inputFile(data, size, QStringLiteral("MP3s.ini"));
    const IniReader reader;
    const QString names[][2] = {{"Latest", "Name1"}, {"picks", "Name20"}, {"Latest", "URL5"}};
    for (const auto& [section, key] : names)
        reader.readValue(path, section, key);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                           static_cast<qsizetype>(size));
    reader.readValue(path, text.section(u'\n', 0, 0), text.section(u'\n', 1, 1));
    return 0;
}
