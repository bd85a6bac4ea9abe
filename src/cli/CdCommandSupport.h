#pragma once

#include "cli/CommandSet.h"
#include "cli/ExitCode.h"
#include "core/cd/CdSources.h"
#include "core/cd/CdioDisc.h"
#include "core/cd/DiscIdentity.h"
#include "core/cd/MusicBrainzLookup.h"

#include <functional>
#include <memory>

// What the `cd` commands share: how a failure ends a command, and the disc
// or image the user named, opened.

// A failure that ends the whole command, with its exit code.
struct CommandFailure {
    ExitCode code;
    QString message;
};

// Runs `command`, turning a failure into an error line and its exit code.
ExitCode guarded(Console& console, const QString& path, const std::function<ExitCode()>& command);

// A disc the user named, opened: what cannot be found is bad input, what
// cannot be read is the drive's or the disc's failure.
struct OpenDisc {
    CdSource source;
    std::unique_ptr<CdioDisc> disc;
};

// The drive or image the user named; naming none that exists is bad input.
CdSource namedSource(const QString& name);
OpenDisc openDisc(const QString& name);
QList<CdioDisc::TocTrack> tableOfContents(const CdioDisc& disc);

// The disc's MusicBrainz disc ID and the releases MusicBrainz lists for it,
// none when it knows none; no answer ends the command (exit 5, 7 for a
// refused address, 130 when interrupted).
struct DiscReleases {
    QString discId;
    QList<MusicBrainzRelease> releases;
};
DiscReleases lookUpReleases(const OpenDisc& opened);
// Says that MusicBrainz knows no release of the disc, and `then` what follows.
void recordNoRelease(Console& console, const OpenDisc& opened, const QString& discId,
                     const QString& then);

QString textAt(const QList<QString>& texts, int track);

void addRipCommand(CommandSet& commands, CLI::App* cd);
void addBurnCommands(CommandSet& commands, CLI::App* cd);
