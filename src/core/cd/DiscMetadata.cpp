/*
 * Converts disc names between DiscMetadata and CD-TEXT, merges names from another source field by
 * field, and turns one track's names into file tags. takeFrom overlays only non-empty fields, so a
 * later, partial source keeps what an earlier one supplied. readTitleLines reads per-track titles
 * from a text file, one line per track.
 */
#include "core/cd/DiscMetadata.h"

#include "core/ComponentError.h"

#include <QFile>

namespace {
// Grows `texts` to cover `others` but never shrinks it, and an empty entry leaves the old one:
// texts {"A","B"} with others {"", "C", "D"} becomes {"A","C","D"}.
void takeTexts(QList<QString>& texts, const QList<QString>& others) {
    if (texts.size() < others.size())
        texts.resize(others.size());
    for (qsizetype i = 0; i < others.size(); ++i)
        if (!others[i].isEmpty())
            texts[i] = others[i];
}

void takeText(QString& text, const QString& other) {
    if (!other.isEmpty())
        text = other;
}
} // namespace

DiscMetadata DiscMetadata::fromCdText(const CdioDisc::CdText& text) {
    return {text.title, text.performer, text.trackTitles, text.trackPerformers};
}

CdioDisc::CdText DiscMetadata::cdText() const {
    return {album, artist, titles, performers};
}

void DiscMetadata::takeFrom(const DiscMetadata& other) {
    takeText(album, other.album);
    takeText(artist, other.artist);
    takeTexts(titles, other.titles);
    takeTexts(performers, other.performers);
}

// Tracks count from 1; value() gives an empty string for track 0 or any track past the list.
QString DiscMetadata::title(int track) const {
    return titles.value(track - 1);
}

QString DiscMetadata::performer(int track) const {
    const QString own = performers.value(track - 1);
    return own.isEmpty() ? artist : own;
}

SongTags DiscMetadata::tags(int track) const {
    SongTags tags;
    tags.title = title(track);
    tags.artist = performer(track);
    tags.album = album;
    tags.track = QString::number(track);
    return tags;
}

QList<QString> readTitleLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ComponentError(
            QStringLiteral("Cannot read the titles in \"%1\": %2").arg(path, file.errorString()));
    QList<QString> titles;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        titles.append(line.trimmed());
    while (!titles.isEmpty() && titles.last().isEmpty())
        titles.removeLast(); // the file's last line end
    return titles;
}
