/*
 * Turns an output-name template into a checked list of pieces and expands it for each input. The
 * constructor refuses an unbalanced brace, an unknown field or a format on a non-numeric field,
 * and marks whether any tag field is used. expand() joins the literal text with the field values
 * and then normalises the path. Each path or tag value passes through fileNameSafe before it is
 * joined.
 */
#include "core/batch/OutputTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace {

const QStringList pathFields{"relpath", "stem", "ext"};
const QStringList tagFields{"artist", "album", "title", "year", "genre", "track"};

// to8Bit(true) gives UTF-8; the value is trimmed.
QString fromTag(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true)).trimmed();
}

// What a shared folder (SMB, FAT) refuses as well as "/" and control characters.
QString fileNameSafe(QString text) {
    static const QRegularExpression unfit(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f\\x7f]"));
    text.replace(unfit, QStringLiteral("_"));
    text = text.trimmed();
    // "." becomes "_" and ".." becomes "__", so a field can never step out of its folder.
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        text.fill('_');
    // Text that is empty after trimming becomes "Unknown": "AC/DC" gives "AC_DC", and "  " gives
    // "Unknown".
    return text.isEmpty() ? QStringLiteral("Unknown") : text;
}

// A number that is not there (0) is an empty field.
QString number(int value, const QString& format) {
    // Through fileNameSafe, a missing track or year therefore expands to "Unknown".
    return value > 0 ? paddedNumber(value, format).value_or(QString()) : QString();
}

} // namespace

TagFields readTagFields(const QString& path) {
    // encodeName gives the path in the local 8-bit encoding that TagLib opens.
    const TagLib::FileRef file(QFile::encodeName(path).constData());
    // An unreadable file or one without tags gives a default-constructed TagFields.
    if (file.isNull() || !file.tag())
        return {};
    const TagLib::Tag& tag = *file.tag();
    return {fromTag(tag.artist()), fromTag(tag.album()), fromTag(tag.title()),
            fromTag(tag.genre()),  int(tag.year()),      int(tag.track())};
}

OutputTemplate::OutputTemplate(const QString& text) {
    // Without pieces there is an unbalanced brace, so the template is refused.
    const std::optional<QList<NamePiece>> pieces = namePieces(text);
    if (!pieces)
        throw BatchUsageError(
            QStringLiteral("The template \"%1\" has a \"{\" without its \"}\".").arg(text));
    for (const NamePiece& piece : *pieces) {
        const QString& name = piece.text;
        const bool numeric = name == QLatin1String("track") || name == QLatin1String("year");
        // A format is allowed only on track or year, and only if paddedNumber accepts it; trying
        // it on 0 checks the format without a real value.
        if (piece.isField &&
            (!(pathFields.contains(name) || tagFields.contains(name)) ||
             (!piece.format.isEmpty() && (!numeric || !paddedNumber(0, piece.format)))))
            throw BatchUsageError(
                QStringLiteral("The template \"%1\" has an unknown field \"{%2}\"; known are "
                               "{relpath} {stem} {ext} {artist} {album} {title} {year} {genre} "
                               "{track} {track:02}.")
                    .arg(text, piece.format.isEmpty() ? name : name + ':' + piece.format));
        // It becomes true once any field names a tag, and it stays true.
        usesTags_ = usesTags_ || (piece.isField && tagFields.contains(name));
    }
    pieces_ = *pieces;
}

QString OutputTemplate::expand(const BatchInput& input, const TagFields& tags) const {
    // "{relpath}/{stem}.mp3" with no relpath gives "/song.mp3"; cleanPath keeps it, and the
    // leading slash is then stripped.
    QString name;
    for (const NamePiece& piece : pieces_)
        name += piece.isField ? value(piece, input, tags) : piece.text;
    // An empty {relpath} at the front leaves a "/" that would make the name absolute.
    return QDir::cleanPath(name).remove(QRegularExpression(QStringLiteral("^/+")));
}

QString OutputTemplate::value(const NamePiece& piece, const BatchInput& input,
                              const TagFields& tags) const {
    const QString& field = piece.text;
    if (field == QLatin1String("relpath")) {
        // A path of its own: each folder made safe, none for a file found at the top.
        QStringList folders = input.relativeDir.split('/', Qt::SkipEmptyParts);
        for (QString& folder : folders)
            folder = fileNameSafe(folder);
        return folders.join('/');
    }
    // completeBaseName stops at the last dot and suffix follows it: "a.b.wav" gives the stem "a.b"
    // and the extension "wav".
    const QFileInfo file(input.path);
    if (field == QLatin1String("stem"))
        return fileNameSafe(file.completeBaseName());
    if (field == QLatin1String("ext"))
        return fileNameSafe(file.suffix());
    if (field == QLatin1String("artist"))
        return fileNameSafe(tags.artist);
    if (field == QLatin1String("album"))
        return fileNameSafe(tags.album);
    if (field == QLatin1String("title"))
        return fileNameSafe(tags.title);
    if (field == QLatin1String("genre"))
        return fileNameSafe(tags.genre);
    if (field == QLatin1String("year"))
        return fileNameSafe(number(tags.year, piece.format));
    // Every other name falls to track; only the constructor's refusal of unknown fields makes this
    // hold.
    return fileNameSafe(number(tags.track, piece.format));
}
