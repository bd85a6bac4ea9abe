#include "core/cd/DiscIdentity.h"

#include "core/ComponentError.h"
#include "core/cd/CdioDisc.h"

#include <discid/discid.h>
#include <memory>

namespace {
constexpr int LeadIn = 150;

void checkToc(const DiscToc& toc) {
    const auto count = toc.starts.size();
    bool ordered = count >= 1 && count <= 99 && toc.firstTrack >= 1 &&
                   toc.firstTrack + count - 1 <= 99 && toc.starts.first() >= 0;
    for (qsizetype i = 0; ordered && i < count; ++i)
        ordered = toc.starts[i] < (i + 1 < count ? toc.starts[i + 1] : toc.leadOut);
    if (!ordered)
        throw ComponentError(QStringLiteral("The table of contents is not one of an audio CD: "
                                            "1 to 99 tracks in order, before the lead-out."));
}

QString hex8(quint32 value) {
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}
} // namespace

DiscToc discTocOf(const CdioDisc& disc) {
    DiscToc toc;
    for (const CdioDisc::TocTrack& track : disc.tracks())
        toc.starts.append(track.first);
    toc.leadOut = disc.leadOut();
    return toc;
}

QString DiscIdentity::accurateRipPath() const {
    return QStringLiteral("%1/%2/%3/dBAR-%4-%5-%6-%7.bin")
        .arg(accurateRip1 & 0xF, 0, 16)
        .arg(accurateRip1 >> 4 & 0xF, 0, 16)
        .arg(accurateRip1 >> 8 & 0xF, 0, 16)
        .arg(trackCount, 3, 10, QLatin1Char('0'))
        .arg(hex8(accurateRip1), hex8(accurateRip2), freedb);
}

DiscIdentity identifyDisc(const DiscToc& toc) {
    checkToc(toc);
    const int count = static_cast<int>(toc.starts.size());
    // libdiscid's offsets: the lead-out first, then the tracks', lead-in included.
    int offsets[100] = {toc.leadOut + LeadIn};
    for (int i = 0; i < count; ++i)
        offsets[i + 1] = toc.starts[i] + LeadIn;
    const std::unique_ptr<DiscId, decltype(&discid_free)> disc(discid_new(), &discid_free);
    if (!discid_put(disc.get(), toc.firstTrack, toc.firstTrack + count - 1, offsets))
        throw ComponentError(QStringLiteral("libdiscid refuses the table of contents: %1")
                                 .arg(QString::fromUtf8(discid_get_error_msg(disc.get()))));
    DiscIdentity identity;
    identity.musicBrainz = QString::fromLatin1(discid_get_id(disc.get()));
    identity.freedb = QString::fromLatin1(discid_get_freedb_id(disc.get()));
    identity.submissionUrl = QString::fromLatin1(discid_get_submission_url(disc.get()));
    identity.trackCount = count;
    for (int i = 0; i < count; ++i) {
        identity.accurateRip1 += quint32(toc.starts[i]);
        identity.accurateRip2 += quint32(qMax(toc.starts[i], 1)) * quint32(i + 1);
    }
    identity.accurateRip1 += quint32(toc.leadOut);
    identity.accurateRip2 += quint32(qMax(toc.leadOut, 1)) * quint32(count + 1);
    return identity;
}
