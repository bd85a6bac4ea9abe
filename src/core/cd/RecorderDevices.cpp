/*
 * Builds the list of writers both front ends show. Each libburn drive becomes one entry, marked by
 * whether it can write CDs, and the disc-image recorder always comes last; firstWriter() then
 * picks the first entry that can write.
 */
#include "core/cd/RecorderDevices.h"

#include "core/cd/ACDWRITE.h"
#include "core/cd/DiscImageRecorder.h"

#include <QDir>

QList<RecorderDevice> recorderDevices(const QList<BurnDrive>& drives,
                                      std::function<QString()> imageFolder) {
    QList<RecorderDevice> devices;
    for (const BurnDrive& drive : drives)
        devices.append({drive.name,
                        drive.writesCd
                            ? QStringLiteral("Writes audio CDs through libburn.")
                            : QStringLiteral("libburn reports that it cannot write CDs."),
                        drive.writesCd ? ACDWRITE::CdRecorder : ACDWRITE::CannotWrite,
                        std::make_shared<BurnRecorder>(drive), drive.address});
    // The image recorder is made before its entry so that the note can show the folder the
    // recorder itself reports.
    auto images = std::make_shared<DiscImageRecorder>(std::move(imageFolder));
    devices.append({QStringLiteral("Disc image recorder (CUE/BIN)"),
                    QStringLiteral("Writes a CUE/BIN disc image into \"%1\". Close disc, auto "
                                   "eject and the speed have no effect on an image.")
                        .arg(QDir::toNativeSeparators(images->folder())),
                    ACDWRITE::ImageRecorder,
                    images,
                    {}});
    return devices;
}

qsizetype firstWriter(const QList<RecorderDevice>& devices) {
    for (qsizetype i = 0; i < devices.size(); ++i)
        if (devices[i].type != ACDWRITE::CannotWrite)
            return i;
    // Reached only when no entry can write. A list from recorderDevices() never gets here, since
    // its image recorder's type is not CannotWrite; an empty list gives -1.
    return devices.size() - 1;
}
