#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// MusicBrainz's answers to a discid lookup with recordings and artist
// credits (fmt=json), written in the service's documented form, for the
// loopback server to serve.
struct FakeRelease {
    QString id;
    QString title;
    QStringList artists; // the release's artist credit: "A", " & ", "B" as "A & B"
    QString date;
    QString country;
    QStringList titles;              // of the medium that carries the disc, from track 1
    QString trackPerformer;          // a credit of its own on the last track; none when empty
    bool discOnSecondMedium = false; // a first medium with another disc comes before
};

// The answer for `discId` that lists `releases`.
QByteArray musicBrainzAnswer(const QString& discId, const QList<FakeRelease>& releases);
// The address a lookup of `discId` asks for, under the service's address.
QByteArray musicBrainzLookupPath(const QString& discId);
