#pragma once

#include "core/cd/CdioDisc.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A CUE sheet for the WAV files of a rip, one FILE line per track, each
// track at the start of its file, so that the files can be burned back as
// the disc was. Names are relative to the sheet's folder when they lie in it;
// the disc's and the tracks' CD-TEXT become TITLE and PERFORMER lines.
// A track's pregap (the disc's INDEX 00) lies at the end of the file before,
// as tracks are read from INDEX 01 to the next INDEX 01, the span AccurateRip
// sums. It gets no INDEX 00 line: in a file other than its track's INDEX 01
// cdrdao refuses it ("Pregap out of range"), and the sheet would no longer
// burn. Without it the tracks start where the disc's start; only the index
// marks of the gaps are lost.
struct RippedTrackFile {
    int number;
    QString file;
};

QByteArray rippedCueSheet(const QString& sheetPath, const QList<RippedTrackFile>& tracks,
                          const CdioDisc::CdText& text);
