/*
 * Stores CD-TEXT in a libburn session as block 0, in Latin-1 and English, with one disc-level and
 * one per-track entry for titles and for performers. attachCdText sets the block's parameters,
 * writes the packs, and then asks libburn to build the packs only as a size check. cdTextPacks
 * builds a temporary session with one track per title, attaches the text to it and returns the raw
 * packs as bytes.
 */
#include "core/cd/BurnCdText.h"

#include "core/ComponentError.h"

#include <algorithm>
#include <cstdlib>
#include <libburn/libburn.h>
#include <memory>

using namespace burn;

namespace {
constexpr int Block = 0;
constexpr int Latin1 = 0x00;
constexpr int English = 0x09;

// libburn takes the text with its terminating zero.
QByteArray payload(const QString& text) {
    QByteArray bytes = text.toLatin1();
    bytes.append('\0');
    return bytes;
}

void setSessionText(burn_session* session, const char* type, const QString& text) {
    QByteArray bytes = payload(text);
    burn_session_set_cdtext(session, Block, 0, const_cast<char*>(type),
                            reinterpret_cast<unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()), 0);
}

void setTrackText(burn_track* track, const char* type, const QString& text) {
    QByteArray bytes = payload(text);
    burn_track_set_cdtext(track, Block, 0, const_cast<char*>(type),
                          reinterpret_cast<unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()), 0);
}
} // namespace

void attachCdText(burn_session* session, const CdText& text) {
    // Only block 0 is described; -1 marks the other seven blocks as unused.
    int codes[8] = {Latin1, -1, -1, -1, -1, -1, -1, -1};
    int copyrights[8] = {0, -1, -1, -1, -1, -1, -1, -1};
    int languages[8] = {English, -1, -1, -1, -1, -1, -1, -1};
    burn_session_set_cdtext_par(session, codes, copyrights, languages, 0);
    int count = 0;
    burn_track** tracks = burn_session_get_tracks(session, &count);
    // A pack type goes to the disc and to every track, or to none.
    const auto attach = [&](const char* type, const QString& disc, const QList<QString>& own) {
        // A pack type whose texts are all empty is left out entirely.
        if (disc.isEmpty() && std::ranges::all_of(own, &QString::isEmpty))
            return;
        setSessionText(session, type, disc);
        for (int i = 0; i < count; ++i)
            setTrackText(tracks[i], type, own.value(i));
    };
    attach("TITLE", text.title, text.trackTitles);
    attach("PERFORMER", text.performer, text.trackPerformers);
    // This call only measures the packs; a result of 0 or less is treated as the text not fitting.
    if (burn_cdtext_from_session(session, nullptr, nullptr, 1) <= 0)
        throw ComponentError(
            QStringLiteral("The titles and performers are too long for the CD-TEXT of one disc."));
}

QByteArray cdTextPacks(const CdText& text) {
    const std::unique_ptr<burn_session, decltype(&burn_session_free)> session(burn_session_create(),
                                                                              &burn_session_free);
    // The number of tracks follows trackTitles, so performers beyond that count are dropped.
    for (qsizetype i = 0; i < text.trackTitles.size(); ++i) {
        burn_track* track = burn_track_create();
        burn_session_add_track(session.get(), track, BURN_POS_END);
        burn_track_free(track); // the session keeps its own reference
    }
    attachCdText(session.get(), text);
    unsigned char* packs = nullptr;
    int count = 0;
    if (burn_cdtext_from_session(session.get(), &packs, &count, 0) <= 0)
        throw ComponentError(QStringLiteral("libburn cannot make CD-TEXT packs."));
    // Each CD-TEXT pack is 18 bytes long. libburn allocated the buffer, so it is released with
    // free once copied; on a throw, unique_ptr still frees the session.
    QByteArray bytes(reinterpret_cast<const char*>(packs), qsizetype(count) * 18);
    std::free(packs);
    return bytes;
}
