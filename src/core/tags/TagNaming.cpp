/*
 * Converts between tags and file names through a brace pattern. pieces() splits the pattern via
 * namePieces into alternating literals and field names. whyNotAPattern checks that split, nameFor
 * fills it from a tag, and editFrom turns it into a regular expression that reads values out of a
 * name. Both fall back to the whole pattern as one literal when it does not split.
 */
#include "core/tags/TagNaming.h"

#include "core/tags/Genres.h"
#include "core/text/NamePattern.h"

#include <QRegularExpression>

namespace TagNaming {

namespace {

const QStringList& fieldNames() {
    static const QStringList names{"artist", "album", "title", "year", "comment", "genre"};
    return names;
}

// The pattern in pieces: literal texts at even places, field names at odd
// ones; a "}" outside a field is taken for a mistyped field, not for text.
std::optional<QStringList> pieces(const QString& pattern) {
    const std::optional<QList<NamePiece>> named = namePieces(pattern);
    if (!named)
        return std::nullopt;
    // Starting with an empty literal keeps fields at odd places even when two follow each other,
    // e.g. "{artist}{title}" gives ["", "artist", "", "title", ""].
    QStringList parts{QString()};
    for (const NamePiece& piece : *named) {
        if (!piece.isField && piece.text.contains('}'))
            return std::nullopt;
        if (!piece.isField)
            parts.last() += piece.text;
        else
            parts << (piece.format.isEmpty() ? piece.text : piece.text + ':' + piece.format)
                  << QString();
    }
    return parts;
}

QString valueOf(const QString& field, const Mp3Info::Tag& tag) {
    if (field == "artist")
        return tag.artist;
    if (field == "album")
        return tag.album;
    if (field == "title")
        return tag.title;
    if (field == "year")
        return tag.year ? QString::number(tag.year) : QString();
    if (field == "comment")
        return tag.comment;
    // Any other name is read as the genre: a numbered genre gives its standard name, NoGenre the
    // tag's own genre text.
    return tag.genre == Mp3Info::NoGenre ? tag.genreText : Genres::name(tag.genre);
}

bool setField(TagEdit& edit, const QString& field, const QString& value) {
    if (field == "year") {
        // The text is stored even when it is no year, but the false return makes editFrom reject
        // the whole name.
        edit.year = value;
        return Mp3Info::yearOf(value).has_value();
    }
    if (field == "genre") {
        const std::optional<int> number = Genres::number(value);
        if (number)
            edit.genre = static_cast<short>(*number);
        return number.has_value();
    }
    // Any field other than artist, album and title goes into the comment.
    std::optional<QString>& text = field == "artist"  ? edit.artist
                                   : field == "album" ? edit.album
                                   : field == "title" ? edit.title
                                                      : edit.comment;
    text = value;
    return true;
}

} // namespace

QString whyNotAPattern(const QString& pattern) {
    const std::optional<QStringList> parts = pieces(pattern);
    if (!parts)
        return QStringLiteral("a brace is not closed");
    if (parts->size() == 1)
        return QStringLiteral("it names no field, such as {title}");
    for (qsizetype i = 1; i < parts->size(); i += 2) {
        if (!fieldNames().contains(parts->at(i)))
            return QStringLiteral("{%1} is not a field: the fields are %2")
                .arg(parts->at(i), fieldNames().join(QStringLiteral(", ")));
        // Without a literal between them, two lazy captures in editFrom would have no boundary to
        // split on.
        if (i > 1 && parts->at(i - 1).isEmpty())
            return QStringLiteral("two fields follow each other with nothing between them");
    }
    return {};
}

QString nameFor(const QString& pattern, const Mp3Info::Tag& tag) {
    const QStringList parts = pieces(pattern).value_or(QStringList{pattern});
    QString name;
    for (qsizetype i = 0; i < parts.size(); ++i)
        name += i % 2 ? valueOf(parts[i], tag) : parts[i];
    return name.replace('/', '_').remove(QChar(0));
}

std::optional<TagEdit> editFrom(const QString& pattern, const QString& name) {
    const QStringList parts = pieces(pattern).value_or(QStringList{pattern});
    QString expression = QStringLiteral("^");
    for (qsizetype i = 0; i < parts.size(); ++i)
        expression += i % 2 ? QStringLiteral("(.+?)") : QRegularExpression::escape(parts[i]);
    const QRegularExpressionMatch match = QRegularExpression(expression + '$').match(name);
    if (!match.hasMatch())
        return std::nullopt;
    TagEdit edit;
    for (qsizetype i = 1; i < parts.size(); i += 2)
        if (!setField(edit, parts[i], match.captured(int(i / 2) + 1).trimmed()))
            return std::nullopt;
    return edit;
}

} // namespace TagNaming
