/*
 * Turns patterns and track numbers into file names. numberedTrackFile() inserts a track suffix,
 * and trackFileName() fills in the pieces that namePieces() splits a pattern into, each field
 * through field().
 */
#include "core/cd/TrackFileNames.h"

#include "core/ComponentError.h"
#include "core/text/NamePattern.h"

#include <QRegularExpression>

QString numberedTrackFile(const QString& path, int track) {
    const QString number = QStringLiteral("-%1").arg(track, 2, 10, QLatin1Char('0'));
    // With no '/' in the path, lastIndexOf() gives -1, so nameStart is 0 and the whole path is the
    // name.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // ".hidden" has its dot at 0, equal to nameStart, so track 3 gives ".hidden-03". In
    // "dir.x/name" the last dot lies before nameStart, so it gives "dir.x/name-03".
    if (dot <= nameStart) // none, or the leading dot of a hidden name
        return path + number;
    return path.left(dot) + number + path.mid(dot);
}

QString trackNameField(QString text) {
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Only the check trims: a text of spaces becomes "Unknown", while other text keeps its own
    // spaces.
    return text.trimmed().isEmpty() ? QStringLiteral("Unknown") : text;
}

namespace {
QString field(const NamePiece& piece, const TrackNameFields& fields) {
    const QString& name = piece.text;
    // Text fields take no format, so "{title:02}" falls through to the error.
    if (piece.format.isEmpty()) {
        if (name == QLatin1String("disc"))
            return trackNameField(fields.disc);
        if (name == QLatin1String("title"))
            return trackNameField(fields.title);
        if (name == QLatin1String("performer"))
            return trackNameField(fields.performer);
    }
    // {track}, and {track:0N} with N digits at least
    static const QRegularExpression padding(QStringLiteral("^(0[1-9])?$"));
    if (name == QLatin1String("track") && padding.match(piece.format).hasMatch())
        return *paddedNumber(fields.track, piece.format);
    // The message quotes the field as written, with its format when it had one, such as
    // "{track:3}".
    throw ComponentError(QStringLiteral("\"{%1}\" is no field of a track's name; there are "
                                        "{disc}, {track}, {track:02}, {title} and {performer}.")
                             .arg(piece.format.isEmpty() ? name : name + ':' + piece.format));
}
} // namespace

QString trackFileName(const QString& pattern, const TrackNameFields& fields) {
    const std::optional<QList<NamePiece>> pieces = namePieces(pattern);
    if (!pieces)
        throw ComponentError(
            QStringLiteral("\"%1\" opens a field with \"{\" that it never closes.").arg(pattern));
    // Only field values lose their '/'; literal text from the pattern goes in unchanged.
    QString name;
    for (const NamePiece& piece : *pieces)
        name += piece.isField ? field(piece, fields) : piece.text;
    return name;
}
