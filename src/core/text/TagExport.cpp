/*
 * Builds the six export rows from an Mp3Info's current values, the year as a number, so a year of
 * 0 shows "0", and the genre by its name.
 */
#include "core/text/TagExport.h"

#include "core/tags/Mp3Info.h"

QStringList tagExportRows(const Mp3Info& info) {
    return {QStringLiteral("Artist:  ") + info.artist(),
            QStringLiteral("Album:  ") + info.album(),
            QStringLiteral("Song Title:  ") + info.title(),
            QStringLiteral("Year:  ") + QString::number(info.year()),
            QStringLiteral("Comments:  ") + info.comment(),
            QStringLiteral("Genre:  ") + info.genreName(info.genre())};
}
