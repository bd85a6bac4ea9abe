#pragma once

#include "cli/Console.h"
#include "cli/ExitCode.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <string>

// The commands of `quelta` as CLI11 subcommands (`noun verb`), each with the
// routine that runs it once the whole command line has been parsed.
class CommandSet {
  public:
    using Run = std::function<ExitCode(Console& console)>;

    explicit CommandSet(CLI::App& app) : app_(app) {}

    // A noun that only groups verbs (`quelta tag ...`).
    CLI::App* addNoun(const std::string& name, const std::string& description);
    // A command that runs: a verb under `parent`, or a noun of its own under the program.
    CLI::App* addCommand(CLI::App* parent, const std::string& name, const std::string& description,
                         Run run);

    // Runs the command the parsed line chose.
    ExitCode runChosen(Console& console) const;

  private:
    CLI::App& app_;
    std::map<const CLI::App*, Run> runs_;
};

// The nouns; each lives in a file of its own.
void addInfoCommands(CommandSet& commands, CLI::App& app);
void addTagCommands(CommandSet& commands, CLI::App& app);
void addPlaylistCommands(CommandSet& commands, CLI::App& app);
void addConvertCommands(CommandSet& commands, CLI::App& app);
void addNetCommands(CommandSet& commands, CLI::App& app);
void addCdCommands(CommandSet& commands, CLI::App& app);
