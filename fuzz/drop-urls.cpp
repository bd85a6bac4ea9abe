// Dropped URL lists (text/uri-list) of any bytes turned into the local files
// that the panels' drop handlers take.
#include "FuzzSupport.h"

#include "core/text/DroppedFiles.h"

#include <QMimeData>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApplication();
    QMimeData drop;
    drop.setData(QStringLiteral("text/uri-list"),
                 QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& file : droppedFiles(drop))
        if (file.isEmpty())
            __builtin_trap(); // a local file always has a path
    return 0;
}
