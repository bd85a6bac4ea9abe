/*
 * Builds the CLI11 tree of nouns and verbs and, once a line has been parsed, runs the routine of
 * the deepest subcommand chosen. Each routine is keyed by its subcommand's CLI::App pointer.
 */
#include "cli/CommandSet.h"

CLI::App* CommandSet::addNoun(const std::string& name, const std::string& description) {
    CLI::App* noun = app_.add_subcommand(name, description);
    // A noun must be followed by exactly one verb.
    noun->require_subcommand(1);
    noun->fallthrough();
    return noun;
}

CLI::App* CommandSet::addCommand(CLI::App* parent, const std::string& name,
                                 const std::string& description, Run run) {
    CLI::App* command = (parent ? parent : &app_)->add_subcommand(name, description);
    command->fallthrough();
    runs_.emplace(command, std::move(run));
    return command;
}

ExitCode CommandSet::runChosen(Console& console) const {
    const CLI::App* chosen = &app_;
    // Follows the first chosen subcommand at each level. If the chosen command has no routine (a
    // bare noun), the result is Usage.
    while (!chosen->get_subcommands().empty())
        chosen = chosen->get_subcommands().front();
    const auto found = runs_.find(chosen);
    return found == runs_.end() ? ExitCode::Usage : found->second(console);
}
