#pragma once

#include "core/cd/DiscMetadata.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <stop_token>

// One release that MusicBrainz lists for a disc ID, with the names of the
// medium that carries the disc.
struct MusicBrainzRelease {
    QString id;
    QString date;    // "1999-04-12", as much of it as is known
    QString country; // "GB"
    int trackCount = 0;
    DiscMetadata metadata; // album, its artist, and the medium's track titles and artists
};

// What a disc ID lookup found: the releases (none when MusicBrainz knows none
// for the disc), or why there is no answer.
struct MusicBrainzAnswer {
    QList<MusicBrainzRelease> releases;
    QString error; // empty when the service answered
    bool refusedAddress = false;
    bool stopped = false;

    bool ok() const { return error.isEmpty(); }
};

namespace MusicBrainz {

inline constexpr auto DefaultAddress = "https://musicbrainz.org";

// The setting "cd/musicBrainzUrl", else QUELTA_MUSICBRAINZ_URL, else DefaultAddress.
QString address();

// "QueltaPro/<version> ( <contact> )" as the service asks of its clients, the
// contact from the setting "cd/musicBrainzContact"; without one, no contact.
QByteArray userAgent();

// Looks `discId` up in the service at address(): the discid lookup with
// recordings and artist credits, in JSON. Lookups in this process keep at
// least a second apart, as the service asks.
MusicBrainzAnswer lookUpDisc(const QString& discId, std::stop_token stop = {});

// The releases in the service's JSON answer for `discId`; throws a
// ComponentError when it is not that answer.
QList<MusicBrainzRelease> parseDiscAnswer(const QByteArray& json, const QString& discId);

} // namespace MusicBrainz
