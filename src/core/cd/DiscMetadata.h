#pragma once

#include "core/cd/CdioDisc.h"
#include "core/tags/SongTags.h"

#include <QList>
#include <QString>

// What a disc and its tracks are called, wherever that came from: its
// CD-TEXT, a MusicBrainz release, the user's own words. It names the ripped
// files and fills their tags.
struct DiscMetadata {
    QString album;
    QString artist;
    QList<QString> titles; // by position, from index 0 for track 1
    QList<QString> performers;

    bool operator==(const DiscMetadata&) const = default;

    static DiscMetadata fromCdText(const CdioDisc::CdText& text);
    // The names as a disc's CD-TEXT carries them (for a sheet of the tracks).
    CdioDisc::CdText cdText() const;

    // Each field of `other` that is not empty in place of this one's, track by track.
    void takeFrom(const DiscMetadata& other);

    QString title(int track) const;
    // The track's own performer, else the album's artist.
    QString performer(int track) const;
    // The tags of track `track`'s file: title, performer, album and the track number.
    SongTags tags(int track) const;
};

// The titles in the text file at `path`, one a line for tracks 1 on (UTF-8;
// a blank line gives its track no title of its own). Throws a ComponentError
// when the file cannot be read.
QList<QString> readTitleLines(const QString& path);
