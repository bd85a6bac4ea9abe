/*
 * Builds the CD-TEXT of a write from the tracks' tags, and formats the TITLE and PERFORMER lines
 * of a CUE sheet.
 */
#include "core/cd/CdText.h"

#include "core/cd/WriterTrack.h"

#include <algorithm>

namespace {
// The text every track gives, or none when they differ.
template <class Field> QString shared(const QList<WriterTrack>& tracks, Field field) {
    // all_of over an empty list is true, so no tracks give an empty string. Albums "A", "A", "B"
    // give empty; "A", "A" give "A".
    const QString first = tracks.isEmpty() ? QString() : field(tracks.first());
    const bool same = std::ranges::all_of(
        tracks, [&](const WriterTrack& track) { return field(track) == first; });
    return same ? first : QString();
}
} // namespace

bool CdText::isEmpty() const {
    const auto empty = [](const QString& text) { return text.isEmpty(); };
    // Empty only when every field is; track lists made only of empty strings count as empty.
    return title.isEmpty() && performer.isEmpty() && std::ranges::all_of(trackTitles, empty) &&
           std::ranges::all_of(trackPerformers, empty);
}

CdText writerCdText(const QList<WriterTrack>& tracks, const QString& album, const QString& artist) {
    CdText text;
    // An explicit album wins even when the tracks' tags disagree.
    text.title =
        album.isEmpty() ? shared(tracks, [](const WriterTrack& t) { return t.tags.album; }) : album;
    text.performer = artist.isEmpty()
                         ? shared(tracks, [](const WriterTrack& t) { return t.tags.artist; })
                         : artist;
    // Both lists get one entry per track, kept even when it is empty, so that positions match
    // track numbers.
    for (const WriterTrack& track : tracks) {
        text.trackTitles.append(track.tags.title);
        text.trackPerformers.append(track.tags.artist);
    }
    return text;
}

QString quotedCueValue(QString value) {
    // Example: He said "hi" becomes "He said 'hi'", wrapped in double quotes.
    return u'"' + value.replace(u'"', u'\'') + u'"';
}

QString cueTextLines(const QString& indent, const QString& title, const QString& performer) {
    QString lines;
    if (!title.isEmpty())
        lines += indent + QStringLiteral("TITLE ") + quotedCueValue(title) + u'\n';
    if (!performer.isEmpty())
        lines += indent + QStringLiteral("PERFORMER ") + quotedCueValue(performer) + u'\n';
    return lines;
}
