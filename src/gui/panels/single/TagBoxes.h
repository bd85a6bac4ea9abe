#pragma once

#include "core/tags/Mp3Info.h"
#include "gui/app/PanelContext.h"

#include <QString>
#include <optional>

class MessageService;
struct TagEdit;
class QComboBox;
class QLineEdit;

// The boxes of a tag editor: artist, album, title, year and comment text
// boxes and the genre box. The single editor and Multiple MP3s each have one
// set.
struct TagBoxes {
    QLineEdit* artist;
    QLineEdit* album;
    QLineEdit* title;
    QLineEdit* year;
    QLineEdit* comment;
    QComboBox* genre;

    // The boxes named, in the order of the members.
    static TagBoxes find(const PanelContext& context, const QStringList& names);

    // The genre's name, then the five texts, as the component holds them.
    void show(const Mp3Info& info) const;
    // The five texts and `genre` as one save of `info`'s tag.
    TagEdit edit(const Mp3Info& info, std::optional<int> genre) const;
    // The five texts and `genre` into the component, then its tag into the
    // file. Without a genre number (a genre text that names no genre) the
    // file keeps its genre. A tag that cannot be written is reported, and so
    // are characters the ID3v1 tag could only store as "?".
    void save(Mp3Info& info, std::optional<int> genre, MessageService& messages) const;

  private:
    void warnOfReplacedCharacters(const QString& path, const QList<Mp3Info::TextField>& fields,
                                  MessageService& messages) const;
    const QLineEdit* boxOf(Mp3Info::TextField field) const;
};
