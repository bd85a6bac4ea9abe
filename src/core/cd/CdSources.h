#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A source the reader offers as a drive: a CD drive or a CUE/BIN disc image.
struct CdSource {
    QString source; // the device ("/dev/sr0"), or the sheet's absolute path
    QString name;   // "vendor model (/dev/sr0)", or "Disc image: NAME.cue"
    bool image = false;
};

// Every source the reader offers, in the order both front ends number them
// (from 1): the machine's CD drives, then the *.cue in the disc-image folder
// by name, the sheets in QUELTA_CD_IMAGES (colon-separated), and last
// `addedImages`, so that an added image never changes another one's number.
// A sheet reached by two names is listed once.
QList<CdSource> listCdSources(const QStringList& addedImages = {});

// Appends the sheet `cue` to `sources` unless it is listed already.
void addImageSource(QList<CdSource>& sources, const QString& cue);

// The source a user names: its number in `sources`, a listed device path, or
// the path of any CUE sheet. Throws a ComponentError saying why nothing fits.
CdSource findCdSource(const QList<CdSource>& sources, const QString& name);
