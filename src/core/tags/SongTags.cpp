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
    for (TagLib::Tag* tag : {v2, v1}) {
        if (tag && !(tag->*field)().isEmpty())
            return fromTagLib((tag->*field)());
    }
    return {};
}

unsigned firstYear(TagLib::Tag* v2, TagLib::Tag* v1) {
    for (TagLib::Tag* tag : {v2, v1}) {
        if (tag && tag->year() != 0)
            return tag->year();
    }
    return 0;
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
    tag.setYear(song.year.toUInt());
}

} // namespace

bool SongTags::isEmpty() const {
    return *this == SongTags{};
}

SongTags SongTags::readMp3(const QString& path) {
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return {};
    TagLib::Tag* v2 = file.ID3v2Tag();
    TagLib::Tag* v1 = file.ID3v1Tag();
    SongTags tags{firstOf(v2, v1, &TagLib::Tag::title),   firstOf(v2, v1, &TagLib::Tag::artist),
                  firstOf(v2, v1, &TagLib::Tag::album),   {},
                  firstOf(v2, v1, &TagLib::Tag::comment), firstOf(v2, v1, &TagLib::Tag::genre)};
    if (const unsigned year = firstYear(v2, v1))
        tags.year = QString::number(year);
    return tags;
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
    fill(tag, SongTags{latin1(title), latin1(artist), latin1(album), year, latin1(comment), genre});
    return toBytes(tag.render());
}
