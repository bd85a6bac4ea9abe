#pragma once

#include <QString>

// The file of track `track` when several tracks are read into one chosen
// name: "-NN" before its last suffix ("a.b.wav", 3 gives "a.b-03.wav"); a
// name without a suffix gets "-03" appended.
QString numberedTrackFile(const QString& path, int track);

// What a track's file name can be made of.
struct TrackNameFields {
    QString disc;
    int track = 0;
    QString title;
    QString performer;
};

// `text` as part of a file name: a "/" becomes "-", so that it names no
// folder, and an empty text "Unknown", so that a name never lacks it.
QString trackNameField(QString text);

// Fills a name pattern such as "{disc} - {track:02}.wav": {disc}, {title} and
// {performer} become the fields, each through trackNameField(), {track} the
// number, {track:0N} the number with N digits at least. Throws a
// ComponentError that names an unknown or unclosed field.
QString trackFileName(const QString& pattern, const TrackNameFields& fields);
