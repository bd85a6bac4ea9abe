/*
 * Converts an Mp3Info's ID3v1 and ID3v2 tags into JSON objects and into an indented plain-text
 * block, and parses an edited JSON tag object back into tag values. Both directions use genreName,
 * so a genre printed as a name or as free text is recognised as unchanged when it is read back.
 * valuesOf starts from the file's present tag and overwrites only the keys the object contains,
 * recording every key it finds so the caller can compare values afterwards.
 */
#include "cli/TagJson.h"

#include "core/ComponentError.h"
#include "core/tags/Genres.h"

#include <QStringList>

namespace TagJson {

namespace {

// NoGenre falls back to the tag's free genre text, which may be empty; any other number gives the
// name from Genres.
QString genreName(const Mp3Info::Tag& tag) {
    return tag.genre == Mp3Info::NoGenre ? tag.genreText : Genres::name(tag.genre);
}

QJsonObject tagObject(const Mp3Info::Tag& tag) {
    return {{"artist", tag.artist}, {"album", tag.album},     {"title", tag.title},
            {"year", tag.year},     {"comment", tag.comment}, {"genre", genreName(tag)}};
}

QString plainTag(const QString& name, const Mp3Info::Tag& tag) {
    // A year of 0 prints as empty text, in the same way that yearOf reads an empty year back as 0.
    const std::pair<const char*, QString> rows[] = {
        {"artist", tag.artist},   {"album", tag.album},
        {"title", tag.title},     {"year", tag.year ? QString::number(tag.year) : QString()},
        {"comment", tag.comment}, {"genre", genreName(tag)}};
    QString text = QStringLiteral("  %1\n").arg(name);
    for (const auto& [field, value] : rows)
        text += QStringLiteral("    %1 %2\n").arg(QString::fromLatin1(field) + ':', -8).arg(value);
    return text;
}

QString textOf(const QJsonValue& value, const char* field) {
    if (!value.isString())
        throw ComponentError(QStringLiteral("\"%1\" must be a text.").arg(QLatin1String(field)));
    return value.toString();
}

short yearOf(const QJsonValue& value) {
    // A JSON number is turned into text first, so numbers and strings go through the same range
    // check in Mp3Info::yearOf; an empty text counts as year 0.
    const QString text = value.isDouble() ? QString::number(value.toDouble()) : value.toString();
    if (const std::optional<short> year = Mp3Info::yearOf(text.isEmpty() ? "0" : text))
        return *year;
    throw ComponentError(QStringLiteral("\"year\" must be a number from 0 to 9999."));
}

} // namespace

QJsonValue id3v1(const Mp3Info& info) {
    return info.id3v1Tag() ? QJsonValue(tagObject(*info.id3v1Tag())) : QJsonValue();
}

QJsonValue id3v2(const Mp3Info& info) {
    if (!info.id3v2Tag())
        return {};
    QJsonObject object = tagObject(*info.id3v2Tag());
    // For example, version 4 prints as `2.4.0`.
    object.insert("version", QStringLiteral("2.%1.0").arg(info.id3v2Version()));
    return object;
}

void addTags(QJsonObject& object, const Mp3Info& info) {
    object.insert("id3v1", id3v1(info));
    object.insert("id3v2", id3v2(info));
}

QString plainTags(const Mp3Info& info) {
    QString text;
    if (info.id3v1Tag())
        text += plainTag(QStringLiteral("ID3v1"), *info.id3v1Tag());
    if (info.id3v2Tag())
        text += plainTag(QStringLiteral("ID3v2.%1.0").arg(info.id3v2Version()), *info.id3v2Tag());
    return text.isEmpty() ? QStringLiteral("  no tags\n") : text;
}

Mp3Info::Tag valuesOf(const QJsonObject& object, const Mp3Info::Tag& present,
                      QList<Mp3Info::Field>& given) {
    using Field = Mp3Info::Field;
    // Starting from `present` keeps every field that the object leaves out.
    Mp3Info::Tag values = present;
    const std::pair<const char*, QString*> texts[] = {{"artist", &values.artist},
                                                      {"album", &values.album},
                                                      {"title", &values.title},
                                                      {"comment", &values.comment}};
    const Field textFields[] = {Field::Artist, Field::Album, Field::Title, Field::Comment};
    for (int i = 0; i < 4; ++i) {
        const auto& [name, value] = texts[i];
        if (object.contains(QLatin1String(name))) {
            *value = textOf(object[QLatin1String(name)], name);
            given.append(textFields[i]);
        }
    }
    if (object.contains("year")) {
        values.year = yearOf(object["year"]);
        given.append(Field::Year);
    }
    if (object.contains("genre")) {
        const QString name = textOf(object["genre"], "genre");
        // The genre is only recomputed when its name differs from the name genreName prints, so an
        // unchanged free-text genre keeps its stored number and text.
        if (name != genreName(present)) {
            const std::optional<int> number =
                name.isEmpty() ? Mp3Info::NoGenre : Genres::number(name);
            values.genre = static_cast<short>(number.value_or(Mp3Info::NoGenre));
            values.genreText = number ? QString() : name;
        }
        // Genre counts as named even when its value is unchanged; it is the caller's comparison of
        // values that decides what differs.
        given.append(Field::Genre);
    }
    return values;
}

} // namespace TagJson
