#pragma once

#include "core/cd/DiscIdentity.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <stop_token>

// What the AccurateRip database says of one ripped track.
struct AccurateRipVerdict {
    enum class Status {
        Verified,      // its sum is one that other rips of the disc gave
        NotInDatabase, // no rip of the disc, or of this track, was ever sent in
        Mismatch,      // other rips agree on sums that this one does not have
        NotChecked,    // the database could not be asked
    };
    Status status = Status::NotChecked;
    int confidence = 0; // verified: how many rips gave the same sum
    int version = 0;    // verified: 1 or 2, the sum that matched

    QString statusName() const; // "verified", "notInDatabase", "mismatch", "notChecked"
    QString text() const;       // for a person and the log
};

// The database's results for one disc (a "dBAR" file): one or more chunks,
// one per pressing, each a header of 13 bytes (track count, the two
// AccurateRip disc numbers, the FreeDB ID; numbers little-endian) and per
// track its confidence (1 byte), its sum (4 bytes) and a sum of one frame
// that serves to find a drive's offset (4 bytes, not needed here). A chunk
// does not say whether its sums are v1 or v2, so both of a track's sums are
// looked for.
//
// A track is verified when a chunk holds its v1 or v2 sum; its confidence is
// the sum of the confidences of every chunk that holds it (pressings that
// share the track's samples share its sum, and each of their rips agrees),
// counted for v1 and v2 apart: the version with more agreeing rips is told,
// v2 when they tie. Entries of confidence 0 hold no rip and are passed over.
class AccurateRipResults {
  public:
    // A disc that the database does not know.
    AccurateRipResults() = default;
    // The answer `answer` to the request for `disc`. Throws a ComponentError
    // when it is empty, cut short, or about another disc.
    AccurateRipResults(const QByteArray& answer, const DiscIdentity& disc);

    qsizetype pressings() const { return chunks_.size(); }
    // The verdict on the disc's `track`-th track (from 1) as ripped with the
    // sums `v1` and `v2`.
    AccurateRipVerdict verdict(int track, quint32 v1, quint32 v2) const;

  private:
    struct Entry {
        int confidence = 0;
        quint32 sum = 0;
    };
    QList<QList<Entry>> chunks_; // per pressing, per track
};

// The database's address: the setting "cd/accurateRipUrl", else the
// environment variable QUELTA_ACCURATERIP_URL, else DefaultAccurateRipUrl;
// the disc's DiscIdentity::accurateRipPath() lies under it.
inline constexpr auto DefaultAccurateRipUrl = "http://www.accuraterip.com/accuraterip/";
QString accurateRipAddress(const DiscIdentity& disc);

// What asking the database for a disc's results gave.
struct AccurateRipLookup {
    QString address;
    std::optional<AccurateRipResults> results; // none when the lookup failed
    QString error;                             // why it failed
    bool refusedAddress = false;
    bool stopped = false;

    // The verdict on a track: NotChecked when the lookup failed.
    AccurateRipVerdict verdict(int track, quint32 v1, quint32 v2) const;
    // What the database said of the disc, for a person: "3 pressing(s) of
    // the disc (address)", "does not know the disc (address)", or why it
    // could not be asked.
    QString summary() const;
};

// Fetches the results for `disc` through fetchDocument(). A 404 is the
// database's way of saying it does not know the disc: the lookup succeeds
// with no results.
AccurateRipLookup lookUpAccurateRip(const DiscIdentity& disc, std::stop_token stop = {});
