/*
 * Turns an AccurateRip "dBAR" answer into per-pressing lists of track confidences and sums, judges
 * a ripped track's two sums against those lists, and runs the lookup that produces them.
 * lookUpAccurateRip builds the address from the configured database and the disc's path, fetches
 * it with a size cap, and sorts the outcome into a failure, an empty result (404) or parsed
 * results. AccurateRipLookup then wraps the results so that callers get NotChecked whenever no
 * results exist. The verdict and summary text come from the same stored results, so they always
 * agree.
 */
#include "core/cd/AccurateRipDatabase.h"

#include "core/ComponentError.h"
#include "core/net/DocumentFetch.h"
#include "core/net/HttpGet.h"
#include "core/net/ServiceAddress.h"

#include <QCoreApplication>
#include <QtEndian>

namespace {
// Per chunk: 1 byte of track count, then three little-endian 32-bit numbers.
constexpr qsizetype HeaderBytes = 13;
// Per track: 1 confidence byte, the 4-byte sum and the 4-byte frame sum that is skipped.
constexpr qsizetype TrackBytes = 9;
// 99 tracks take 904 bytes a pressing; no disc has a thousand pressings.
constexpr qint64 MaxAnswerBytes = 1024 * 1024;

quint32 littleEndian32(const char* at) {
    return qFromLittleEndian<quint32>(at);
}

// Formats the disc key as a fixed-width string, so a header compares equal to the request only
// when all four numbers match: 10 tracks gives "010-…", and each ID is 8 hex digits.
QString discName(int tracks, quint32 id1, quint32 id2, quint32 freedb) {
    return QStringLiteral("%1-%2-%3-%4")
        .arg(tracks, 3, 10, QLatin1Char('0'))
        .arg(id1, 8, 16, QLatin1Char('0'))
        .arg(id2, 8, 16, QLatin1Char('0'))
        .arg(freedb, 8, 16, QLatin1Char('0'));
}
} // namespace

QString AccurateRipVerdict::statusName() const {
    switch (status) {
    case Status::Verified:
        return QStringLiteral("verified");
    case Status::NotInDatabase:
        return QStringLiteral("notInDatabase");
    case Status::Mismatch:
        return QStringLiteral("mismatch");
    case Status::NotChecked:
        break;
    }
    return QStringLiteral("notChecked");
}

QString AccurateRipVerdict::text() const {
    switch (status) {
    case Status::Verified:
        return QStringLiteral("verified by AccurateRip (v%1), confidence %2")
            .arg(version)
            .arg(confidence);
    case Status::NotInDatabase:
        return QStringLiteral("not in the AccurateRip database");
    case Status::Mismatch:
        return QStringLiteral("does not match the AccurateRip database");
    case Status::NotChecked:
        break;
    }
    return QStringLiteral("not checked against the AccurateRip database");
}

AccurateRipResults::AccurateRipResults(const QByteArray& answer, const DiscIdentity& disc) {
    if (answer.isEmpty())
        throw ComponentError(QStringLiteral("The AccurateRip database's answer is empty."));
    // The key the answer must match, built from the requested disc; FreeDB's ID is stored as hex
    // text.
    const QString asked = discName(disc.trackCount, disc.accurateRip1, disc.accurateRip2,
                                   disc.freedb.toUInt(nullptr, 16));
    for (qsizetype at = 0; at < answer.size();) {
        const char* chunk = answer.constData() + at;
        // The track count is read only once the 13 header bytes are known to be present. A header
        // with 10 tracks at offset 0 ends at 13 + 10 × 9 = 103, so an answer shorter than that
        // throws.
        qsizetype end = at + HeaderBytes; // the header's, then the pressing's
        if (end <= answer.size())
            end += quint8(chunk[0]) * TrackBytes;
        if (end > answer.size())
            throw ComponentError(QStringLiteral("The AccurateRip database's answer is cut short: "
                                                "%1 bytes, where pressing %2 ends at byte %3.")
                                     .arg(answer.size())
                                     .arg(chunks_.size() + 1)
                                     .arg(end));
        const int tracks = quint8(chunk[0]);
        const QString about = discName(tracks, littleEndian32(chunk + 1), littleEndian32(chunk + 5),
                                       littleEndian32(chunk + 9));
        // A single chunk about another disc rejects the whole answer, not just that pressing.
        if (about != asked)
            throw ComponentError(QStringLiteral("The AccurateRip database's answer is about "
                                                "another disc (%1, not %2) in its pressing %3.")
                                     .arg(about, asked)
                                     .arg(chunks_.size() + 1));
        QList<Entry> entries;
        // Walks the track entries up to this chunk's end, keeping the confidence and the first sum
        // and skipping the frame sum.
        for (const char* track = chunk + HeaderBytes; track < answer.constData() + end;
             track += TrackBytes)
            entries.append({quint8(track[0]), littleEndian32(track + 1)});
        chunks_.append(entries);
        at = end;
    }
}

AccurateRipVerdict AccurateRipResults::verdict(int track, quint32 v1, quint32 v2) const {
    using Status = AccurateRipVerdict::Status;
    bool known = false;
    int agreeing[3] = {}; // by version
    for (const QList<Entry>& chunk : chunks_) {
        // value() returns a default Entry of confidence 0 for a track beyond this pressing's list,
        // so such a pressing counts as not knowing the track.
        const Entry entry = chunk.value(track - 1);
        if (entry.confidence == 0)
            continue;
        known = true;
        // Slot 0 stays unused so the index is the version. A sum equal to both v1 and v2 counts
        // toward both.
        agreeing[1] += entry.sum == v1 ? entry.confidence : 0;
        agreeing[2] += entry.sum == v2 ? entry.confidence : 0;
    }
    if (!known)
        return {Status::NotInDatabase};
    if (agreeing[1] == 0 && agreeing[2] == 0)
        return {Status::Mismatch};
    // Example: one pressing has confidence 5 with v1's sum and another has confidence 3 with v2's,
    // giving version 1 with confidence 5. A tie goes to version 2.
    const int version = agreeing[2] >= agreeing[1] ? 2 : 1;
    return {Status::Verified, agreeing[version], version};
}

QString accurateRipAddress(const DiscIdentity& disc) {
    QString database = serviceAddress(QStringLiteral("cd/accurateRipUrl"), "QUELTA_ACCURATERIP_URL",
                                      QString::fromLatin1(DefaultAccurateRipUrl));
    // Without the trailing slash, the disc path would be joined onto the last segment of the
    // address.
    if (!database.endsWith(u'/'))
        database += u'/';
    return database + disc.accurateRipPath();
}

AccurateRipVerdict AccurateRipLookup::verdict(int track, quint32 v1, quint32 v2) const {
    return results ? results->verdict(track, v1, v2) : AccurateRipVerdict{};
}

QString AccurateRipLookup::summary() const {
    // No results means the lookup failed, so error carries the reason.
    if (!results)
        return QStringLiteral("could not be asked (%1): %2").arg(address, error);
    // An empty AccurateRipResults only comes from a 404, the database not knowing the disc.
    if (results->pressings() == 0)
        return QStringLiteral("does not know the disc (%1)").arg(address);
    return QStringLiteral("%1 pressing(s) of the disc (%2)").arg(results->pressings()).arg(address);
}

AccurateRipLookup lookUpAccurateRip(const DiscIdentity& disc, std::stop_token stop) {
    AccurateRipLookup lookup;
    lookup.address = accurateRipAddress(disc);
    DocumentRequest request;
    // An address that HttpGet rejects is reported as refused without any request being made.
    try {
        request.url = HttpGet::webAddress(lookup.address);
    } catch (const ComponentError& e) {
        lookup.error = e.reason();
        lookup.refusedAddress = true;
        return lookup;
    }
    request.headers = {{"User-Agent", (QCoreApplication::applicationName() + u'/' +
                                       QCoreApplication::applicationVersion())
                                          .toUtf8()}};
    request.maxBytes = MaxAnswerBytes;
    const FetchedDocument answer = fetchDocument(request, std::move(stop));
    // A stop, a refused address or any failed status other than 404 becomes an error, and results
    // stay empty.
    if (answer.stopped || answer.refusedAddress || (!answer.ok() && answer.status != 404)) {
        lookup.error = answer.error;
        lookup.refusedAddress = answer.refusedAddress;
        lookup.stopped = answer.stopped;
    } else if (answer.status == 404) {
        // A 404 gives results with no pressings, so every track's verdict is NotInDatabase.
        lookup.results.emplace();
    } else {
        try {
            lookup.results.emplace(answer.body, disc);
        } catch (const ComponentError& e) {
            // A malformed or mismatched answer leaves results empty, so verdicts read NotChecked
            // and summary reports the parse error.
            lookup.error = e.reason();
        }
    }
    return lookup;
}
