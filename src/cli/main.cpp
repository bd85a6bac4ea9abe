#include "cli/CommandSet.h"
#include "cli/Interrupt.h"

#include <QCoreApplication>
#include <iostream>

namespace {

constexpr const char* exitCodes = R"(Exit codes:
  0    everything done
  1    some items failed (the rest were done)
  2    usage error
  3    an input missing, unreadable or not what the command needs
  4    drive or disc
  5    network
  6    verification found a difference
  7    an address refused (not http or https, or a redirect from https to http)
  130  interrupted (SIGINT, SIGTERM))";

} // namespace

int main(int argc, char** argv) {
    Interrupt::install();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quelta Pro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELTA_VERSION));

    CLI::App app{"quelta: MP3 tags, details, playlists, conversions, audio CDs and downloads from "
                 "the command line",
                 "quelta"};
    app.set_version_flag("--version", "quelta " QUELTA_VERSION);
    app.require_subcommand(1);
    app.footer(exitCodes);
    Console::Options options;
    app.add_flag("--json", options.json,
                 "Print JSON Lines on standard output, one object per item");
    app.add_flag("-q,--quiet", options.quiet, "Print nothing but errors");
    app.add_flag("--progress", options.progress, "With --json, print \"progress\" objects too");

    CommandSet commands(app);
    addInfoCommands(commands, app);
    addTagCommands(commands, app);
    addPlaylistCommands(commands, app);
    addConvertCommands(commands, app);
    addNetCommands(commands, app);
    addCdCommands(commands, app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int printed = app.exit(e);
        return printed == 0 ? 0 : toInt(ExitCode::Usage);
    }
    Console console(options);
    return toInt(commands.runChosen(console));
}
