/*
 * Writes the CUE sheet text for ripped WAV files: disc-level CD-TEXT first, then one FILE and
 * TRACK block per entry in the order of `tracks`, each track starting at 00:00:00 of its own file.
 */
#include "core/cd/RippedCueSheet.h"

#include <QDir>
#include <QFileInfo>

QByteArray rippedCueSheet(const QString& sheetPath, const QList<RippedTrackFile>& tracks,
                          const CdioDisc::CdText& text) {
    const QDir folder = QFileInfo(sheetPath).absoluteDir();
    QString sheet = cueTextLines({}, text.title, text.performer);
    for (const RippedTrackFile& track : tracks) {
        QString file = folder.relativeFilePath(QFileInfo(track.file).absoluteFilePath());
        // A file outside the sheet's folder, such as "../other/01.wav", is named by its absolute
        // path instead.
        if (file.startsWith(QLatin1String("../")))
            file = QFileInfo(track.file).absoluteFilePath();
        sheet += QStringLiteral("FILE %1 WAVE\n  TRACK %2 AUDIO\n")
                     .arg(quotedCueValue(file))
                     .arg(track.number, 2, 10, QLatin1Char('0'));
        // Track numbers count from 1 and the CD-TEXT lists from 0; value() gives an empty string
        // past a list's end.
        sheet += cueTextLines(QStringLiteral("    "), text.trackTitles.value(track.number - 1),
                              text.trackPerformers.value(track.number - 1));
        sheet += QStringLiteral("    INDEX 01 00:00:00\n");
    }
    return sheet.toUtf8();
}
