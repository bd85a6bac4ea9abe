#pragma once

#include <QList>
#include <QString>

struct WriterTrack;

// Titles and performers of a disc and its tracks as CD-TEXT; empty where
// there are none.
struct CdText {
    QString title;
    QString performer;
    QList<QString> trackTitles; // by position, from index 0 for track 1
    QList<QString> trackPerformers;

    bool isEmpty() const;
};

// The CD-TEXT of a write: each track's title and performer from its tags;
// the disc's title `album`, else the album every track's tags name; its
// performer `artist`, else the artist every track's tags name.
CdText writerCdText(const QList<WriterTrack>& tracks, const QString& album = {},
                    const QString& artist = {});

// `value` in double quotes for a CUE sheet, which has no escape for a
// double quote inside: that becomes a single one.
QString quotedCueValue(QString value);

// A CUE sheet's TITLE and PERFORMER lines for the texts that are not empty,
// each after `indent`.
QString cueTextLines(const QString& indent, const QString& title, const QString& performer);
