#include "core/cd/RippedCueSheet.h"

#include <QDir>
#include <QFileInfo>

namespace {
// A quoted CUE value; the sheet has no escape for a double quote.
QString quoted(QString value) {
    return u'"' + value.replace(u'"', u'\'') + u'"';
}

QString textLines(const QString& indent, const QString& title, const QString& performer) {
    QString lines;
    if (!title.isEmpty())
        lines += indent + QStringLiteral("TITLE ") + quoted(title) + u'\n';
    if (!performer.isEmpty())
        lines += indent + QStringLiteral("PERFORMER ") + quoted(performer) + u'\n';
    return lines;
}
} // namespace

QByteArray rippedCueSheet(const QString& sheetPath, const QList<RippedTrackFile>& tracks,
                          const CdioDisc::CdText& text) {
    const QDir folder = QFileInfo(sheetPath).absoluteDir();
    QString sheet = textLines({}, text.title, text.performer);
    for (const RippedTrackFile& track : tracks) {
        QString file = folder.relativeFilePath(QFileInfo(track.file).absoluteFilePath());
        if (file.startsWith(QLatin1String("../")))
            file = QFileInfo(track.file).absoluteFilePath();
        sheet += QStringLiteral("FILE %1 WAVE\n  TRACK %2 AUDIO\n")
                     .arg(quoted(file))
                     .arg(track.number, 2, 10, QLatin1Char('0'));
        sheet += textLines(QStringLiteral("    "), text.trackTitles.value(track.number - 1),
                           text.trackPerformers.value(track.number - 1));
        sheet += QStringLiteral("    INDEX 01 00:00:00\n");
    }
    return sheet.toUtf8();
}
