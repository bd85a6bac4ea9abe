/*
 * Works out a disc's identities from its table of contents. `discTocOf` turns an opened disc into
 * a DiscToc. `identifyDisc` checks that table, then builds two libdiscid handles: one of every
 * track, for FreeDB, and one of the audio tracks alone, for MusicBrainz and its submission
 * address. It adds up the AccurateRip numbers itself. Both handles are freed when `identifyDisc`
 * returns.
 */
#include "core/cd/DiscIdentity.h"

#include "core/ComponentError.h"
#include "core/cd/CdioDisc.h"

#include <discid/discid.h>
#include <memory>

namespace {
// Added to every program-area sector to give libdiscid's offsets, so a track at sector 0 is passed
// as 150.
constexpr int LeadIn = 150;
// Between the sessions of an Enhanced CD: the first session's lead-out and
// the second's lead-in.
constexpr int SessionGap = 11400;

void checkToc(const DiscToc& toc) {
    const auto count = toc.starts.size();
    // Tracks numbered beyond 99 are refused: for example, `firstTrack` 90 with 12 starts reaches
    // track 101.
    bool ordered = count >= 1 && count <= 99 && toc.firstTrack >= 1 &&
                   toc.firstTrack + count - 1 <= 99 && toc.starts.first() >= 0;
    for (qsizetype i = 0; ordered && i < count; ++i)
        ordered = toc.starts[i] < (i + 1 < count ? toc.starts[i + 1] : toc.leadOut);
    if (!ordered)
        throw ComponentError(QStringLiteral("The table of contents is not one of an audio CD: "
                                            "1 to 99 tracks in order, before the lead-out."));
}

using LibDiscId = std::unique_ptr<DiscId, decltype(&discid_free)>;

// libdiscid's reading of tracks `first`.. with `starts` and `leadOut`.
LibDiscId putToc(int first, const QList<int>& starts, int leadOut) {
    // libdiscid's offsets: the lead-out first, then the tracks', lead-in included.
    int offsets[100] = {leadOut + LeadIn};
    // `checkToc` limits a table to 99 tracks, so the 100 slots hold the lead-out and every start.
    for (qsizetype i = 0; i < starts.size(); ++i)
        offsets[i + 1] = starts[i] + LeadIn;
    LibDiscId disc(discid_new(), &discid_free);
    // `discid_put` returns 0 when it refuses; its reason is read from the same handle.
    if (!discid_put(disc.get(), first, first + int(starts.size()) - 1, offsets))
        throw ComponentError(QStringLiteral("libdiscid refuses the table of contents: %1")
                                 .arg(QString::fromUtf8(discid_get_error_msg(disc.get()))));
    return disc;
}
} // namespace

// Lower-case, zero-padded: 0x1a2b gives "00001a2b".
QString hex8(quint32 value) {
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

DiscToc discTocOf(const CdioDisc& disc) {
    DiscToc toc;
    // `tracks()` throws when the table cannot be read. `data` gets one entry per track, so it is
    // never empty here.
    for (const CdioDisc::TocTrack& track : disc.tracks()) {
        toc.starts.append(track.first);
        toc.data.append(!track.audio);
    }
    toc.leadOut = disc.leadOut();
    return toc;
}

QString DiscIdentity::accurateRipPath() const {
    // The three folders are the lowest three hexadecimal digits of `accurateRip1`, lowest first:
    // 0x0012abc3 gives "3/c/b/". The track count is padded to 3 digits.
    return QStringLiteral("%1/%2/%3/dBAR-%4-%5-%6-%7.bin")
        .arg(accurateRip1 & 0xF, 0, 16)
        .arg(accurateRip1 >> 4 & 0xF, 0, 16)
        .arg(accurateRip1 >> 8 & 0xF, 0, 16)
        .arg(trackCount, 3, 10, QLatin1Char('0'))
        .arg(hex8(accurateRip1), hex8(accurateRip2), freedb);
}

DiscIdentity identifyDisc(const DiscToc& toc) {
    checkToc(toc);
    // An empty `data` list reads as all audio.
    const auto isData = [&toc](qsizetype i) { return toc.data.value(i, false); };
    const int count = static_cast<int>(toc.starts.size());
    // Enhanced only when the last track holds data and the one before it holds audio.
    const bool enhanced = count > 1 && isData(count - 1) && !isData(count - 2);
    const LibDiscId whole = putToc(toc.firstTrack, toc.starts, toc.leadOut);
    // On an Enhanced CD the audio tracks end before the session gap: a data track at 200000 gives
    // an audio lead-out of 188600.
    const LibDiscId audio = enhanced ? putToc(toc.firstTrack, toc.starts.first(count - 1),
                                              toc.starts.last() - SessionGap)
                                     : putToc(toc.firstTrack, toc.starts, toc.leadOut);
    DiscIdentity identity;
    identity.musicBrainz = QString::fromLatin1(discid_get_id(audio.get()));
    identity.submissionUrl = QString::fromLatin1(discid_get_submission_url(audio.get()));
    identity.freedb = QString::fromLatin1(discid_get_freedb_id(whole.get()));
    for (int i = 0; i < count; ++i) {
        if (isData(i))
            continue;
        ++identity.trackCount;
        identity.accurateRip1 += quint32(toc.starts[i]);
        // `qMax` keeps a track at sector 0 counted as 1; the track number is `firstTrack` plus the
        // position. Both sums wrap modulo 2^32.
        identity.accurateRip2 += quint32(qMax(toc.starts[i], 1)) * quint32(toc.firstTrack + i);
    }
    // The true lead-out is used here even on an Enhanced CD.
    identity.accurateRip1 += quint32(toc.leadOut);
    identity.accurateRip2 += quint32(toc.leadOut) * quint32(identity.trackCount + 1);
    return identity;
}
