#pragma once

#include "core/cd/CdioDisc.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A CUE sheet for the WAV files of a rip, one FILE line per track, each
// track at the start of its file, so that the files can be burned back as
// the disc was. Names are relative to the sheet's folder when they lie in it;
// the disc's and the tracks' CD-TEXT become TITLE and PERFORMER lines.
struct RippedTrackFile {
    int number;
    QString file;
};

QByteArray rippedCueSheet(const QString& sheetPath, const QList<RippedTrackFile>& tracks,
                          const CdioDisc::CdText& text);
