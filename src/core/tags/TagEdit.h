#pragma once

#include "core/tags/Mp3Info.h"

#include <QList>
#include <QString>
#include <optional>

// One save of a tag as the tag editors make it: the values given, each field
// given or left out, put over the file's own values and written back. The
// ID3v1 tag gets every value; the ID3v2 tag only what the save changes, or
// with `givenIntoId3v2` every field given.
struct TagEdit {
    std::optional<QString> artist, album, title, comment;
    std::optional<QString> year; // decimal text; a text that is not a year is left out
    std::optional<short> genre;

    bool isEmpty() const;
    // The fields given.
    QList<Mp3Info::Field> fields() const;
    // Puts the given values into `info`.
    void applyTo(Mp3Info& info) const;
    // applyTo(), then the tag into the file; `addId3v2` adds an ID3v2.4
    // tag to a file without one. Returns the texts that the ID3v1 tag holds
    // only with "?"; throws ComponentError when the file cannot be written.
    QList<Mp3Info::TextField> save(Mp3Info& info, bool givenIntoId3v2 = false,
                                   bool addId3v2 = false) const;
};
