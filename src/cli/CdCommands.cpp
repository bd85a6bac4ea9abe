/*
 * Implements the `cd drives`, `cd tracks`, `cd id` and `cd check-log` commands and registers them
 * under the `cd` noun, together with rip and burn from their own files. CLI11 parses each
 * command's arguments into shared storage, which the command's callback captures and reads when it
 * runs. The disc commands run inside guarded, so a CommandFailure thrown by openDisc,
 * tableOfContents, disc identification or a lookup ends the command as one error line with its
 * exit code. check-log instead runs once for each named file through ItemRunner, which collects
 * each file's outcome.
 */
#include "cli/CdCommandSupport.h"
#include "cli/ItemRunner.h"
#include "core/ComponentError.h"
#include "core/cd/DiscIdentity.h"
#include "core/cd/DiscImageRecorder.h"
#include "core/cd/RipLog.h"

#include <QFile>

namespace {

// ---- cd drives

ExitCode listDrives(Console& console) {
    startLibcdio();
    const QList<CdSource> sources = listCdSources();
    // Drives are numbered from 1 in the order listCdSources returns them, and the number is padded
    // to two characters in the plain line, so drive 3 reads " 3  name".
    for (int number = 1; number <= sources.size(); ++number) {
        const CdSource& source = sources[number - 1];
        console.record({{"type", "drive"},
                        {"number", number},
                        {"name", source.name},
                        {"path", source.source},
                        {"image", source.image}},
                       QStringLiteral("%1  %2").arg(number, 2).arg(source.name));
    }
    // An empty list still ends with Done; only the summary tells the user that nothing was found.
    if (sources.isEmpty())
        console.summary(QStringLiteral("No CD drive and no disc image found."));
    return ExitCode::Done;
}

// ---- cd tracks

ExitCode listTracks(Console& console, const QString& name) {
    // openDisc throws on a name it cannot find or open, and guarded turns that into the exit code.
    const OpenDisc opened = openDisc(name);
    const CdioDisc::CdText text = opened.disc->cdText();
    for (const CdioDisc::TocTrack& track : tableOfContents(*opened.disc)) {
        const QString title = textAt(text.trackTitles, track.number);
        const QString performer = textAt(text.trackPerformers, track.number);
        // A CD holds 75 sectors a second, so a track of 22500 sectors reports 300 seconds.
        QJsonObject json{{"type", "track"},          {"path", opened.source.source},
                         {"track", track.number},    {"start", track.first},
                         {"sectors", track.sectors}, {"seconds", track.sectors / 75.0},
                         {"audio", track.audio}};
        // Title and performer enter the JSON only when CD-TEXT has them, so a disc without CD-TEXT
        // gives records without those keys rather than empty strings.
        if (!title.isEmpty())
            json.insert("title", title);
        if (!performer.isEmpty())
            json.insert("performer", performer);
        // Start and length are both shown as CUE times, and only data tracks get the "(data)"
        // mark.
        QString plain = QStringLiteral("%1  %2  %3%4")
                            .arg(track.number, 2)
                            .arg(cueTime(track.first), cueTime(track.sectors),
                                 track.audio ? QString() : QStringLiteral("  (data)"));
        if (!title.isEmpty())
            plain += QStringLiteral("  ") + title;
        if (!performer.isEmpty())
            plain += QStringLiteral(" / ") + performer;
        console.record(json, plain);
    }
    return ExitCode::Done;
}

// ---- cd id

// Every release MusicBrainz lists for the disc, numbered as --release takes them.
void listReleases(Console& console, const OpenDisc& opened) {
    const DiscReleases found = lookUpReleases(opened);
    // With no release, recordNoRelease reports it and the loop below records nothing.
    if (found.releases.isEmpty())
        recordNoRelease(console, opened, found.discId, QStringLiteral("."));
    // Numbering starts at 1 to match --release of `cd rip`, which picks releases[number - 1].
    for (int number = 1; number <= found.releases.size(); ++number) {
        const MusicBrainzRelease& release = found.releases[number - 1];
        console.record(
            {{"type", "release"},
             {"path", opened.source.source},
             {"number", number},
             {"id", release.id},
             {"title", release.metadata.album},
             {"artist", release.metadata.artist},
             {"date", release.date},
             {"country", release.country},
             {"tracks", release.trackCount}},
            QStringLiteral("%1  %2 / %3  %4 %5  %6 tracks")
                .arg(number, 2)
                .arg(release.metadata.album, release.metadata.artist, release.date, release.country)
                .arg(release.trackCount));
    }
}

ExitCode showIdentity(Console& console, const QString& name, bool lookup) {
    const OpenDisc opened = openDisc(name);
    tableOfContents(*opened.disc); // a drive without a disc fails here, as a disc failure
    DiscIdentity identity;
    try {
        // A disc ID that cannot be computed is the disc's failure, so it exits with Device rather
        // than bad input.
        identity = identifyDisc(discTocOf(*opened.disc));
    } catch (const ComponentError& e) {
        throw CommandFailure{ExitCode::Device, e.reason()};
    }
    console.record({{"type", "disc"},
                    {"path", opened.source.source},
                    {"tracks", identity.trackCount},
                    {"musicBrainz", identity.musicBrainz},
                    {"freedb", identity.freedb},
                    {"accurateRip1", hex8(identity.accurateRip1)},
                    {"accurateRip2", hex8(identity.accurateRip2)},
                    {"accurateRipPath", identity.accurateRipPath()},
                    {"submissionUrl", identity.submissionUrl}},
                   QStringLiteral("MusicBrainz disc ID  %1\nFreeDB ID            %2\n"
                                  "AccurateRip IDs      %3 %4\nAccurateRip entry    %5\n"
                                  "Submit at            %6")
                       .arg(identity.musicBrainz, identity.freedb, hex8(identity.accurateRip1),
                            hex8(identity.accurateRip2), identity.accurateRipPath(),
                            identity.submissionUrl));
    // The MusicBrainz lookup comes after the identity has been recorded, so a lookup that ends the
    // command still leaves the IDs recorded.
    if (lookup)
        listReleases(console, opened);
    return ExitCode::Done;
}

// ---- cd check-log

ItemOutcome checkLog(const Item& item) {
    QFile file(item.path);
    // A file that cannot be opened fails only this item, with BadInput, and ItemRunner goes on to
    // the next one.
    if (!file.open(QIODevice::ReadOnly))
        return ItemOutcome::failed(ExitCode::BadInput, file.errorString());
    // The whole file is read at once and judged by the checksum at its end.
    switch (checkRipLog(file.readAll())) {
    case RipLogCheck::Intact:
        return ItemOutcome::done({{"type", "file"}, {"intact", true}},
                                 item.path + QStringLiteral(": intact"));
    case RipLogCheck::Edited:
        return ItemOutcome::failed(ExitCode::Mismatch,
                                   QStringLiteral("The log was changed after it was written."));
    // A log without a checksum falls through to the BadInput failure after the switch, as does any
    // value the switch does not name.
    case RipLogCheck::NoChecksum:
        break;
    }
    return ItemOutcome::failed(ExitCode::BadInput,
                               QStringLiteral("No rip log: it ends with no log checksum."));
}

} // namespace

void addCdCommands(CommandSet& commands, CLI::App&) {
    CLI::App* cd = commands.addNoun("cd", "Audio CDs and CUE/BIN disc images");
    commands.addCommand(cd, "drives", "List the CD drives and the known disc images", listDrives);

    // CLI11 writes the DRIVE argument into this string during parsing; the callback captures the
    // shared_ptr by value, so the string lives as long as the command and is read only when the
    // command runs.
    auto tracksSource = std::make_shared<std::string>();
    commands
        .addCommand(cd, "tracks", "List the tracks of a disc or a CUE/BIN image",
                    [tracksSource](Console& console) {
                        const QString name = QString::fromStdString(*tracksSource);
                        // The inner lambda captures by reference, which holds because guarded
                        // calls it before returning.
                        return guarded(console, name, [&] { return listTracks(console, name); });
                    })
        ->add_option("DRIVE", *tracksSource, "A drive's number or device, or a CUE sheet")
        ->required();

    auto idSource = std::make_shared<std::string>();
    // --lookup defaults to false, so `cd id` prints the IDs without asking MusicBrainz unless the
    // flag is given.
    auto lookup = std::make_shared<bool>(false);
    CLI::App* id = commands.addCommand(
        cd, "id",
        "Show the disc IDs of a disc or a CUE/BIN image (MusicBrainz, FreeDB, AccurateRip)",
        [idSource, lookup](Console& console) {
            const QString name = QString::fromStdString(*idSource);
            return guarded(console, name, [&] { return showIdentity(console, name, *lookup); });
        });
    id->add_option("DRIVE", *idSource, "A drive's number or device, or a CUE sheet")->required();
    id->add_flag("--lookup", *lookup, "List the releases MusicBrainz has for the disc ID");

    addRipCommand(commands, cd);
    addBurnCommands(commands, cd);

    // addInputOptions fills this from the command's input arguments, and ItemRunner reads it at
    // run time.
    auto logs = std::make_shared<InputOptions>();
    addInputOptions(
        commands.addCommand(cd, "check-log", "Tell whether rip logs are as they were written",
                            [logs](Console& console) {
                                // The progress callback is ignored because each log is checked in
                                // one step.
                                return ItemRunner(console).run(
                                    *logs, [](const Item& item, const ItemRunner::Progress&) {
                                        return checkLog(item);
                                    });
                            }),
        *logs, "Rip logs");
}
