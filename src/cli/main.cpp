/*
 * Entry point of the command-line tool. It builds a CLI11 app with a --database option, one
 * subcommand for each entry of CommandTable, and a footer listing the exit statuses. An unknown
 * first word is reported before CLI11 parses. A parse error, --help or --version ends through
 * app.exit. Otherwise the database is opened, the one chosen command runs against it, and Finished
 * is told the final code whether or not Run was reached.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "cli/CCliDatabase.h"
#include "cli/CommandTable.h"
#include "cli/ExitCodes.h"
#include "ZephyrcaskProject.h"

namespace {

using CCommands = std::vector<std::unique_ptr<CCommand>>;

// The first word that is no option nor an option's value, when no command has that name: CLI11 would
// only say that a command is required.
std::optional<std::string> UnknownCommand(CLI::App& app, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --database takes the next word as its value, so that word is skipped rather than being
        // taken for a command name.
        if (arg == "--database") {
            ++i;
            continue;
        }
        if (arg.rfind('-', 0) == 0)
            continue;
        const auto commands =
            app.get_subcommands([&arg](const CLI::App* command) { return command->get_name() == arg; });
        // Only the first word that is not an option is judged; when it names a command, the rest
        // is left to CLI11.
        if (commands.empty())
            return arg;
        return std::nullopt;
    }
    return std::nullopt;
}

// Each command of the table as a subcommand of app, in the table's order; the one parsed becomes chosen.
void DeclareCommands(CLI::App& app, const CCommands& commands, CCommand*& chosen)
{
    for (const std::unique_ptr<CCommand>& command : commands) {
        CLI::App* subcommand = app.add_subcommand(command->Name(), command->Description());
        command->DeclareOptions(*subcommand);
        // The callback stores into main's chosen pointer, which outlives parsing; it fires only
        // for the subcommand that was parsed.
        subcommand->callback([&chosen, parsed = command.get()] { chosen = parsed; });
    }
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Zephyrcask backup profiles and log, without the window.", "zephyrcask-cli"};
    // Exactly one subcommand: with none, or with more than one, parse throws, and the handler
    // below returns kExitUsage.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("zephyrcask-cli ") + kZephyrcaskVersion);
    std::optional<std::string> database;
    app.add_option("--database", database, "Database folder to use instead of the one the path file names");
    const CCommands commands = CommandTable();
    CCommand* chosen = nullptr;
    DeclareCommands(app, commands, chosen);
    app.footer("Exit status: 0 done; 1 not every item copied (or the copy differs, for verify); 2 wrong usage;\n"
               "3 no such profile; 4 a data file could not be read or written; 5 a restore without --yes;\n"
               "6 another Zephyrcask works on the database folder; 7 a change refused, nothing changed;\n"
               "8 a schedule written but not enabled.\n"
               "Everything else: man zephyrcask-cli");
    if (const std::optional<std::string> unknown = UnknownCommand(app, argc, argv)) {
        std::cerr << "zephyrcask-cli: unknown command \"" << *unknown << "\"; see zephyrcask-cli --help\n";
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help, the version or the error and returns 0 for help and version,
        // so those end as kExitOk and every real parse error ends as kExitUsage.
        const int code = app.exit(error);
        return code == 0 ? kExitOk : kExitUsage;
    }

    // The parser lets exactly one command through.
    CCliDatabase data(std::cerr);
    // When Open fails, Run is skipped, but Finished below still receives the failure code.
    int code = data.Open(database);
    if (code == kExitOk)
        code = chosen->Run(data, std::cout, std::cerr);
    chosen->Finished(code);
    return code;
}
