/*
 * Applies a tag edit to an Mp3Info: fields() lists the given fields, applyTo() copies their values
 * in, and save() does that and then has Mp3Info write the tag, passing the field list only when
 * every given field must reach the ID3v2 tag.
 */
#include "core/tags/TagEdit.h"

bool TagEdit::isEmpty() const {
    return fields().isEmpty();
}

QList<Mp3Info::Field> TagEdit::fields() const {
    using Field = Mp3Info::Field;
    // A year counts as given only when Mp3Info::yearOf accepts its text, the same test applyTo()
    // uses, so the two always agree on which fields a save touches.
    const std::pair<Field, bool> given[] = {
        {Field::Artist, artist.has_value()},   {Field::Album, album.has_value()},
        {Field::Title, title.has_value()},     {Field::Year, year && Mp3Info::yearOf(*year)},
        {Field::Comment, comment.has_value()}, {Field::Genre, genre.has_value()}};
    QList<Field> fields;
    for (const auto& [field, isGiven] : given)
        if (isGiven)
            fields.append(field);
    return fields;
}

void TagEdit::applyTo(Mp3Info& info) const {
    if (artist)
        info.setArtist(*artist);
    if (album)
        info.setAlbum(*album);
    if (title)
        info.setTitle(*title);
    if (year && Mp3Info::yearOf(*year))
        info.setYear(*year);
    if (comment)
        info.setComment(*comment);
    if (genre)
        info.setGenre(*genre);
}

QList<Mp3Info::TextField> TagEdit::save(Mp3Info& info, bool givenIntoId3v2, bool addId3v2) const {
    applyTo(info);
    return info.writeTag(givenIntoId3v2 ? fields() : QList<Mp3Info::Field>{}, addId3v2);
}
