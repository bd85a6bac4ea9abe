/*
 * Builds the JSON body of a MusicBrainz disc-ID lookup from made-up releases, and the request path
 * that lookup uses, so that a test server can answer it. credit() turns a flat list of names into
 * an artist credit, medium() lays out one disc with its tracks, and musicBrainzAnswer() wraps
 * every release around the medium that holds the looked-up disc ID.
 */
#include "support/MusicBrainzAnswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Names alternate with join phrases: {"A", " & ", "B"} gives A joined by " & " and B with an empty
// join phrase, as value() past the end is empty. Each artist's id is "artist-" plus the name.
QJsonArray credit(const QStringList& names) {
    QJsonArray credits;
    for (qsizetype i = 0; i < names.size(); i += 2)
        credits.append(QJsonObject{{"name", names[i]},
                                   {"joinphrase", names.value(i + 1)},
                                   {"artist", QJsonObject{{"id", "artist-" + names[i]},
                                                          {"name", names[i]},
                                                          {"sort-name", names[i]},
                                                          {"disambiguation", ""}}}});
    return credits;
}

QJsonObject medium(int position, const QString& discId, const FakeRelease& release,
                   const QStringList& titles) {
    QJsonArray tracks;
    // Every track lasts 180000 ms, and track and recording ids follow the track number.
    for (int number = 1; number <= titles.size(); ++number) {
        // Only the last track takes trackPerformer, when it is set; the others credit the
        // release's artists.
        const bool own = number == titles.size() && !release.trackPerformer.isEmpty();
        const QJsonArray credits = own ? credit({release.trackPerformer}) : credit(release.artists);
        tracks.append(QJsonObject{
            {"id", QStringLiteral("track-%1").arg(number)},
            {"number", QString::number(number)},
            {"position", number},
            {"title", titles[number - 1]},
            {"length", 180000},
            {"artist-credit", credits},
            {"recording", QJsonObject{{"id", QStringLiteral("recording-%1").arg(number)},
                                      {"title", titles[number - 1]},
                                      {"length", 180000},
                                      {"artist-credit", credits}}}});
    }
    return {{"position", position},
            {"format", "CD"},
            {"title", ""},
            {"track-count", int(titles.size())},
            {"track-offset", 0},
            {"discs", QJsonArray{QJsonObject{{"id", discId}, {"sectors", 200000}}}},
            {"tracks", tracks}};
}
} // namespace

QByteArray musicBrainzAnswer(const QString& discId, const QList<FakeRelease>& releases) {
    QJsonArray listed;
    for (const FakeRelease& release : releases) {
        QJsonArray media;
        // A four-track medium with another disc id goes first, so the looked-up disc becomes
        // medium 2 instead of 1.
        if (release.discOnSecondMedium)
            media.append(medium(1, QStringLiteral("another-disc-id-of-the-set-"), release,
                                {"Other 1", "Other 2", "Other 3", "Other 4"}));
        media.append(medium(int(media.size()) + 1, discId, release, release.titles));
        listed.append(QJsonObject{{"id", release.id},
                                  {"title", release.title},
                                  {"status", "Official"},
                                  {"date", release.date},
                                  {"country", release.country},
                                  {"artist-credit", credit(release.artists)},
                                  {"media", media}});
    }
    // Compact JSON, with the disc id and its release list at the top level.
    return QJsonDocument(
               QJsonObject{
                   {"id", discId}, {"sectors", 200000}, {"offset-count", 3}, {"releases", listed}})
        .toJson(QJsonDocument::Compact);
}

QByteArray musicBrainzLookupPath(const QString& discId) {
    // The lookup path asks for recordings and artist credits as JSON; the disc id is encoded as
    // Latin-1.
    return "/ws/2/discid/" + discId.toLatin1() + "?inc=recordings+artist-credits&fmt=json";
}
