#pragma once

#include <QByteArray>
#include <QString>

// The fields that travel with a song through a conversion: read from an
// MP3's tags, carried in a WAV file's LIST/INFO chunk, written back as ID3v1
// and ID3v2.4 tags. The genre is a name (the standard ID3v1 name for a
// numbered genre), the year and the track number their decimal texts.
struct SongTags {
    QString title, artist, album, year, comment, genre, track;

    bool isEmpty() const;
    bool operator==(const SongTags&) const = default;

    // The tags of the MP3 file at `path`: each field from its ID3v2 tag, else
    // from its ID3v1 tag; empty fields when it has neither or cannot be read.
    static SongTags readMp3(const QString& path);

    // An ID3v2.4 tag with the fields that are not empty, for the start of a file.
    QByteArray id3v2() const;
    // The 128-byte ID3v1 tag for the end of a file: texts cut to the tag's
    // fields, characters outside Latin-1 as "?", an unknown genre as none.
    QByteArray id3v1() const;
};
