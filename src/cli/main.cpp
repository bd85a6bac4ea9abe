#include "cli/CommandSet.h"
#include "cli/Interrupt.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <iostream>
#include <string_view>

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

// The nouns, each file adding its own.
struct NounGroup {
    std::array<std::string_view, 2> nouns; // the second may be empty
    void (*add)(CommandSet&, CLI::App&);
};
constexpr NounGroup nounGroups[] = {{{"info"}, addInfoCommands},
                                    {{"tag"}, addTagCommands},
                                    {{"playlist"}, addPlaylistCommands},
                                    {{"decode", "encode"}, addConvertCommands},
                                    {{"catalogue", "get"}, addNetCommands},
                                    {{"cd"}, addCdCommands}};

// Adds the commands of the noun the line names, or every noun's when it names
// none (help, or a mistyped noun that the parser will name): building all of
// them took a millisecond of every run.
void addCommands(CommandSet& commands, CLI::App& app, int argc, char** argv) {
    // The program's own options take no values, so the first word is the noun.
    const char* const* word =
        std::find_if(argv + 1, argv + argc, [](const char* arg) { return arg[0] != '-'; });
    const std::string_view noun = word == argv + argc ? std::string_view() : *word;
    const auto names = [noun](const NounGroup& group) {
        return !noun.empty() && std::ranges::find(group.nouns, noun) != group.nouns.end();
    };
    const bool named = std::ranges::any_of(nounGroups, names);
    for (const NounGroup& group : nounGroups)
        if (!named || names(group))
            group.add(commands, app);
}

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
    addCommands(commands, app, argc, argv);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int printed = app.exit(e);
        return printed == 0 ? 0 : toInt(ExitCode::Usage);
    }
    Console console(options);
    return toInt(commands.runChosen(console));
}
