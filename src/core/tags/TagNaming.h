#pragma once

#include "core/tags/Mp3Info.h"
#include "core/tags/TagEdit.h"

#include <QList>
#include <QString>
#include <optional>

// File names from tags and tags from file names, through a pattern of text
// and field names in braces: "{artist} - {title}". The fields are artist,
// album, title, year, comment and genre.
namespace TagNaming {

// Why `pattern` is no pattern (an unknown field, an unclosed brace, no field
// at all, two fields with nothing between them), or empty text when it is one.
QString whyNotAPattern(const QString& pattern);

// The name `pattern` gives for `tag`: each field its value (the year empty
// when 0, the genre its name), with "/" made "_" so that a value never names
// a folder.
QString nameFor(const QString& pattern, const Mp3Info::Tag& tag);

// The values that `name` gives for the fields of `pattern`: each field takes
// the shortest text that lets the rest match; nothing when `name` does not
// match, or when a year or genre is not one.
std::optional<TagEdit> editFrom(const QString& pattern, const QString& name);

} // namespace TagNaming
