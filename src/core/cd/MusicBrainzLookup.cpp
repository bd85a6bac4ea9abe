/*
 * Looks a disc ID up in the MusicBrainz web service and turns its JSON answer into releases with
 * album, artist and per-track names. lookUpDisc builds the URL from address(), sends it through
 * one pacer shared by every call with the userAgent() header, and maps the fetch's outcome onto a
 * MusicBrainzAnswer. parseDiscAnswer then reads each release through releaseOf. A ComponentError
 * raised while building the URL or parsing becomes the answer's error text.
 */
#include "core/cd/MusicBrainzLookup.h"

#include "core/ComponentError.h"
#include "core/net/DocumentFetch.h"
#include "core/net/HttpGet.h"
#include "core/net/RequestPacer.h"
#include "core/net/ServiceAddress.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

// "A & B feat. C": each credited name with the phrase that joins it to the next.
QString creditedNames(const QJsonValue& credits) {
    // Credits [{name "A", joinphrase " & "}, {name "B", joinphrase " feat. "}, {name "C"}] give "A
    // & B feat. C"; a missing field adds nothing, and a value that is not an array gives an empty
    // string.
    QString names;
    for (const QJsonValue& credit : credits.toArray())
        names += credit[QLatin1String("name")].toString() +
                 credit[QLatin1String("joinphrase")].toString();
    return names;
}

bool carriesDisc(const QJsonObject& medium, const QString& discId) {
    for (const QJsonValue& disc : medium[QLatin1String("discs")].toArray())
        if (disc[QLatin1String("id")].toString() == discId)
            return true;
    return false;
}

// The medium the disc is: the one that lists its ID, else the first.
QJsonObject mediumOf(const QJsonObject& release, const QString& discId) {
    const QJsonArray media = release[QLatin1String("media")].toArray();
    for (const QJsonValue& medium : media)
        if (carriesDisc(medium.toObject(), discId))
            return medium.toObject();
    return media.first().toObject();
}

MusicBrainzRelease releaseOf(const QJsonObject& release, const QString& discId) {
    MusicBrainzRelease result;
    result.id = release[QLatin1String("id")].toString();
    result.date = release[QLatin1String("date")].toString();
    result.country = release[QLatin1String("country")].toString();
    result.metadata.album = release[QLatin1String("title")].toString();
    result.metadata.artist = creditedNames(release[QLatin1String("artist-credit")]);
    const QJsonObject medium = mediumOf(release, discId);
    const QJsonArray tracks = medium[QLatin1String("tracks")].toArray();
    // Falls back to the number of listed tracks when "track-count" is missing or not a number.
    result.trackCount = medium[QLatin1String("track-count")].toInt(int(tracks.size()));
    for (const QJsonValue& track : tracks) {
        const int position = track[QLatin1String("position")].toInt();
        // A missing position reads as 0, so it is skipped like any outside 1 to 99, which also
        // bounds the lists' length.
        if (position < 1 || position > 99)
            continue;
        QJsonValue credits = track[QLatin1String("artist-credit")];
        // A track with no credits of its own takes its recording's; with neither, the performer
        // stays empty and DiscMetadata::performer() falls back to the album artist.
        if (credits.toArray().isEmpty())
            credits = track[QLatin1String("recording")][QLatin1String("artist-credit")];
        // Both lists grow to the highest position seen, so tracks 1 and 3 alone leave an empty
        // entry at index 1.
        if (result.metadata.titles.size() < position) {
            result.metadata.titles.resize(position);
            result.metadata.performers.resize(position);
        }
        result.metadata.titles[position - 1] = track[QLatin1String("title")].toString();
        result.metadata.performers[position - 1] = creditedNames(credits);
    }
    return result;
}

QUrl lookupUrl(const QString& discId) {
    QString base = MusicBrainz::address();
    // Trailing slashes are cut so that an address with or without one yields the same path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url = HttpGet::webAddress(base + QStringLiteral("/ws/2/discid/") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(discId)));
    // Asking for recordings and artist credits is what lets releaseOf find the track and recording
    // credits.
    url.setQuery(QStringLiteral("inc=recordings+artist-credits&fmt=json"));
    return url;
}

} // namespace

namespace MusicBrainz {

QString address() {
    return serviceAddress(QStringLiteral("cd/musicBrainzUrl"), "QUELTA_MUSICBRAINZ_URL",
                          QString::fromLatin1(DefaultAddress));
}

QByteArray userAgent() {
    QByteArray agent = "QueltaPro/" + QCoreApplication::applicationVersion().toUtf8();
    const QString contact =
        QSettings().value(QStringLiteral("cd/musicBrainzContact")).toString().simplified();
    // simplified() turns an all-whitespace setting into an empty one, which adds no parenthesised
    // part.
    if (!contact.isEmpty())
        agent += " ( " + contact.toUtf8() + " )";
    return agent;
}

MusicBrainzAnswer lookUpDisc(const QString& discId, std::stop_token stop) {
    // Static, so every lookup in the process shares it and keeps the one-second gap.
    static RequestPacer pacer(std::chrono::seconds(1));
    MusicBrainzAnswer answer;
    DocumentRequest request;
    try {
        request.url = lookupUrl(discId);
    } catch (const ComponentError& e) {
        answer.error = e.reason();
        return answer;
    }
    request.headers = {{"User-Agent", userAgent()}, {"Accept", "application/json"}};
    FetchedDocument document;
    // A false return from send means the stop came first and no fetch result is used.
    if (!pacer.send(stop, [&] { document = fetchDocument(request, stop); })) {
        answer.stopped = true;
        answer.error = QStringLiteral("The lookup was stopped.");
        return answer;
    }
    // A 404 from a request that was not stopped is no error: the answer stays ok() with no
    // releases.
    if (document.status == 404 && !document.stopped)
        return answer; // the service knows no release with this disc
    // Copied before the ok() check so a failed answer still tells whether the address was refused
    // or the fetch stopped.
    answer.refusedAddress = document.refusedAddress;
    answer.stopped = document.stopped;
    if (!document.ok()) {
        answer.error = QStringLiteral("MusicBrainz did not answer: ") + document.error;
        return answer;
    }
    try {
        answer.releases = parseDiscAnswer(document.body, discId);
    } catch (const ComponentError& e) {
        answer.error = e.reason();
    }
    return answer;
}

QList<MusicBrainzRelease> parseDiscAnswer(const QByteArray& json, const QString& discId) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Both broken JSON and valid JSON that is not an object are rejected; in the latter case
    // parseError reports no error, so the message ends in its no-error text.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw ComponentError(QStringLiteral("MusicBrainz's answer is no JSON document: %1.")
                                 .arg(parseError.errorString()));
    const QJsonValue releases = document.object()[QLatin1String("releases")];
    if (!releases.isArray())
        throw ComponentError(QStringLiteral("MusicBrainz's answer lists no releases."));
    QList<MusicBrainzRelease> result;
    // Each element is read as an object; an element that is not one gives a release with empty
    // fields.
    for (const QJsonValue& release : releases.toArray())
        result.append(releaseOf(release.toObject(), discId));
    return result;
}

} // namespace MusicBrainz
