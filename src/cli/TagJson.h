#pragma once

#include "core/tags/Mp3Info.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The tags of an MP3 file as `quelta` prints them and `tag import` reads
// them back: "id3v1" and "id3v2" objects (null when the file has no such
// tag) with artist, album, title, year, comment and genre (its name), and
// for ID3v2 its "version" ("2.3.0").
namespace TagJson {

QJsonValue id3v1(const Mp3Info& info);
QJsonValue id3v2(const Mp3Info& info);
// Both, added to `object`.
void addTags(QJsonObject& object, const Mp3Info& info);
// The tags for a person, an indented block of lines.
QString plainTags(const Mp3Info& info);

// The values `object` gives over `present`; the fields it names go into
// `given`. Throws ComponentError when a value is not of its field's kind.
Mp3Info::Tag valuesOf(const QJsonObject& object, const Mp3Info::Tag& present,
                      QList<Mp3Info::Field>& given);

} // namespace TagJson
