#pragma once

#include "core/batch/BatchInputs.h"
#include "core/text/NamePattern.h"

#include <QList>
#include <QString>

// The tag values an output name may use.
struct TagFields {
    QString artist, album, title, genre;
    int year = 0;
    int track = 0;
};

// Reads the tag fields of an MP3 or WAV file (ID3 tags, RIFF INFO); empty
// ones when the file has no tag or cannot be read.
TagFields readTagFields(const QString& path);

// An output name such as "{artist}/{album}/{track:02} {title}.mp3", made from
// one input alone: {relpath} (the input's folder below the folder it was found
// under), {stem}, {ext}, {artist}, {album}, {title}, {year}, {genre} and
// {track}; a number field takes a width, {track:02}. Characters that cannot
// stand in a file name (on this system or on a shared one) become "_", and an
// empty field becomes "Unknown".
class OutputTemplate {
  public:
    // Throws BatchUsageError for an unknown field or an unclosed brace.
    explicit OutputTemplate(const QString& text);

    bool usesTags() const { return usesTags_; }
    // The output's path relative to the output folder.
    QString expand(const BatchInput& input, const TagFields& tags) const;

  private:
    QString value(const NamePiece& field, const BatchInput& input, const TagFields& tags) const;

    QList<NamePiece> pieces_;
    bool usesTags_ = false;
};
