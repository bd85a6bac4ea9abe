#pragma once

#include "core/cd/BurnRecorder.h"
#include "core/cd/DiscImageFolder.h"
#include "core/cd/RecorderBackEnd.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// A way of writing that both front ends offer.
struct RecorderDevice {
    QString name;
    QString note; // what is worth knowing beyond the name
    int type;     // ACDWRITE's writer types: CdRecorder, ImageRecorder or CannotWrite
    std::shared_ptr<RecorderBackEnd> backEnd;
    QString address; // the drive's, to read back what was written; empty for images
};

// The writers in the order both front ends offer them: libburn's `drives`
// (those that cannot write CDs marked so), then always the disc-image
// recorder into `imageFolder`, last, so that a search for a writer always
// finds one.
QList<RecorderDevice> recorderDevices(const QList<BurnDrive>& drives,
                                      std::function<QString()> imageFolder = discImageFolder);

// The index of the first device that can write; the image recorder at worst.
qsizetype firstWriter(const QList<RecorderDevice>& devices);
