#include "core/cd/TrackFileNames.h"

#include "core/ComponentError.h"

#include <QRegularExpression>

QString numberedTrackFile(const QString& path, int track) {
    const QString number = QStringLiteral("-%1").arg(track, 2, 10, QLatin1Char('0'));
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= nameStart) // none, or the leading dot of a hidden name
        return path + number;
    return path.left(dot) + number + path.mid(dot);
}

namespace {
QString safeName(QString text) {
    return text.replace(QLatin1Char('/'), QLatin1Char('-'));
}

QString field(const QString& name, const TrackNameFields& fields) {
    static const QRegularExpression paddedTrack(QStringLiteral("^track:0([1-9])$"));
    if (name == QLatin1String("disc"))
        return safeName(fields.disc);
    if (name == QLatin1String("title"))
        return safeName(fields.title);
    if (name == QLatin1String("performer"))
        return safeName(fields.performer);
    if (name == QLatin1String("track"))
        return QString::number(fields.track);
    if (const auto match = paddedTrack.match(name); match.hasMatch())
        return QStringLiteral("%1").arg(fields.track, match.captured(1).toInt(), 10,
                                        QLatin1Char('0'));
    throw ComponentError(QStringLiteral("\"{%1}\" is no field of a track's name; there are "
                                        "{disc}, {track}, {track:02}, {title} and {performer}.")
                             .arg(name));
}
} // namespace

QString trackFileName(const QString& pattern, const TrackNameFields& fields) {
    QString name;
    for (qsizetype at = 0; at < pattern.size();) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), at);
        if (open < 0) {
            name += pattern.mid(at);
            break;
        }
        const qsizetype close = pattern.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            throw ComponentError(
                QStringLiteral("\"%1\" opens a field with \"{\" that it never closes.")
                    .arg(pattern));
        name += pattern.mid(at, open - at) + field(pattern.mid(open + 1, close - open - 1), fields);
        at = close + 1;
    }
    return name;
}
