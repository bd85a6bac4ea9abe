/*
 * Reads an MP3's ID3v2 and ID3v1 tags with TagLib into one SongTags, taking each field from the
 * ID3v2 tag when it has a value there and from the ID3v1 tag otherwise. It also renders a SongTags
 * as the bytes of a standalone ID3v2.4 or ID3v1 tag. Texts pass to TagLib as UTF-8, and numbers as
 * unsigned values where 0 means absent.
 */
#include "core/tags/SongTags.h"

#include <QFile>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace {

TagLib::String toTagLib(const QString& text) {
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

QString fromTagLib(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true)).trimmed();
}

// The text of `field` in the first tag that has it.
QString firstOf(TagLib::Tag* v2, TagLib::Tag* v1, TagLib::String (TagLib::Tag::*field)() const) {
    // ID3v2 comes first, so its value wins; a null tag or an empty text falls through to ID3v1,
    // and then to an empty result.
    for (TagLib::Tag* tag : {v2, v1}) {
        if (tag && !(tag->*field)().isEmpty())
            return fromTagLib((tag->*field)());
    }
    return {};
}

// The first number `field` has that is not 0, as decimal text; empty when none has one.
QString firstNumber(TagLib::Tag* v2, TagLib::Tag* v1, unsigned (TagLib::Tag::*field)() const) {
    for (TagLib::Tag* tag : {v2, v1}) {
        if (tag && (tag->*field)() != 0)
            return QString::number((tag->*field)());
    }
    return {};
}

QByteArray toBytes(const TagLib::ByteVector& bytes) {
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

template <class Tag> void fill(Tag& tag, const SongTags& song) {
    tag.setTitle(toTagLib(song.title));
    tag.setArtist(toTagLib(song.artist));
    tag.setAlbum(toTagLib(song.album));
    tag.setComment(toTagLib(song.comment));
    tag.setGenre(toTagLib(song.genre));
    // A year or track that is not decimal digits becomes 0, which both tags take as no value.
    tag.setYear(song.year.toUInt());
    tag.setTrack(song.track.toUInt());
}

} // namespace

bool SongTags::isEmpty() const {
    return *this == SongTags{};
}

SongTags SongTags::readMp3(const QString& path) {
    // false skips reading the audio properties, since only the tags are used.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return {};
    TagLib::Tag* v2 = file.ID3v2Tag();
    TagLib::Tag* v1 = file.ID3v1Tag();
    // The braces fill SongTags in its member order (title, artist, album, year, comment, genre,
    // track), the same order id3v1() relies on.
    return {firstOf(v2, v1, &TagLib::Tag::title),    firstOf(v2, v1, &TagLib::Tag::artist),
            firstOf(v2, v1, &TagLib::Tag::album),    firstNumber(v2, v1, &TagLib::Tag::year),
            firstOf(v2, v1, &TagLib::Tag::comment),  firstOf(v2, v1, &TagLib::Tag::genre),
            firstNumber(v2, v1, &TagLib::Tag::track)};
}

QByteArray SongTags::id3v2() const {
    TagLib::ID3v2::Tag tag;
    fill(tag, *this);
    return toBytes(tag.render(TagLib::ID3v2::v4));
}

QByteArray SongTags::id3v1() const {
    // TagLib would drop a text with any character outside Latin-1 whole.
    const auto latin1 = [](const QString& text) { return QString::fromLatin1(text.toLatin1()); };
    TagLib::ID3v1::Tag tag;
    fill(tag, SongTags{latin1(title), latin1(artist), latin1(album), year, latin1(comment), genre,
                       track});
    return toBytes(tag.render());
}
