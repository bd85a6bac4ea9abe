/*
 * Shared steps of the cd commands that turn component errors into CommandFailure with a fitting
 * exit code. guarded runs a command body, prints any CommandFailure against the given path and
 * returns its code. A source name that cannot be resolved is bad input, while a failure opening or
 * reading a disc is a device failure. lookUpReleases checks the disc, computes its MusicBrainz
 * disc ID and then asks MusicBrainz, in that order.
 */
#include "cli/CdCommandSupport.h"

#include "cli/Interrupt.h"
#include "core/ComponentError.h"
#include "core/cd/DiscIdentity.h"

ExitCode guarded(Console& console, const QString& path, const std::function<ExitCode()>& command) {
    try {
        // Only CommandFailure is caught; any other exception leaves through the caller.
        return command();
    } catch (const CommandFailure& failure) {
        console.error(path, failure.message);
        return failure.code;
    }
}

CdSource namedSource(const QString& name) {
    try {
        // libcdio is started before the sources are listed, and a name matching no source becomes
        // bad input.
        startLibcdio();
        return findCdSource(listCdSources(), name);
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::BadInput, e.reason()};
    }
}

OpenDisc openDisc(const QString& name) {
    // A bad name already leaves as BadInput from namedSource; only the opening itself maps to
    // Device.
    const CdSource source = namedSource(name);
    try {
        return {source, std::make_unique<CdioDisc>(source.source, source.image)};
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
}

QList<CdioDisc::TocTrack> tableOfContents(const CdioDisc& disc) {
    try {
        const QList<CdioDisc::TocTrack> tracks = disc.tracks();
        // A drive with no disc lists no tracks, which is reported as a device failure rather than
        // an empty table.
        if (tracks.isEmpty())
            throw CommandFailure{ExitCode::Device, QStringLiteral("The drive holds no disc.")};
        return tracks;
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
}

DiscReleases lookUpReleases(const OpenDisc& opened) {
    tableOfContents(*opened.disc); // a drive without a disc fails here, as a disc failure
    DiscReleases found;
    try {
        found.discId = identifyDisc(discTocOf(*opened.disc)).musicBrainz;
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
    MusicBrainzAnswer answer = MusicBrainz::lookUpDisc(found.discId, Interrupt::token());
    // A stop is checked before the answer's success, so an interrupted lookup exits as Interrupted
    // and not as a network error.
    if (answer.stopped)
        throw CommandFailure{ExitCode::Interrupted, QStringLiteral("Stopped; nothing was read.")};
    // An address that was refused maps to Refused; any other failure maps to Network, with the
    // answer's error as the message.
    if (!answer.ok())
        throw CommandFailure{answer.refusedAddress ? ExitCode::Refused : ExitCode::Network,
                             answer.error};
    found.releases = std::move(answer.releases);
    return found;
}

void recordNoRelease(Console& console, const OpenDisc& opened, const QString& discId,
                     const QString& then) {
    const QString message =
        QStringLiteral("MusicBrainz knows no release with disc ID %1%2").arg(discId, then);
    console.record({{"type", "lookup"},
                    {"path", opened.source.source},
                    {"discId", discId},
                    {"releases", 0},
                    {"message", message}},
                   message);
}

QString textAt(const QList<QString>& texts, int track) {
    // Tracks are 1-based; value() gives an empty string outside the list, so track 0 or a track
    // past the end yields "".
    return texts.value(track - 1);
}
