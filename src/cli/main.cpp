#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "cli/ListCommands.h"
#include "cli/ProfileCommands.h"
#include "cli/ScheduleCommands.h"
#include "cli/ScheduledRunNotice.h"
#include "cli/RunCommands.h"
#include "cli/SettingsCommand.h"
#include "cli/VerifyCommand.h"
#include "ZephyrcaskProject.h"

namespace {

// The first word that is no option nor an option's value, when no command has that name: CLI11 would
// only say that a command is required.
std::optional<std::string> UnknownCommand(CLI::App& app, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--database") {
            ++i;
            continue;
        }
        if (arg.rfind('-', 0) == 0)
            continue;
        const auto commands = app.get_subcommands([&arg](const CLI::App* command) { return command->get_name() == arg; });
        if (commands.empty())
            return arg;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Zephyrcask backup profiles and log, without the window.", "zephyrcask-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("zephyrcask-cli ") + kZephyrcaskVersion);
    std::optional<std::string> database;
    app.add_option("--database", database, "Database folder to use instead of the one the path file names");

    bool asJson = false;
    std::string profileName;
    CLI::App* folder = app.add_subcommand("folder", "Print the database folder");
    CLI::App* profiles = app.add_subcommand("profiles", "List the profiles by creation time");
    CLI::Option* profilesAsJson = profiles->add_flag("--json", asJson, "Print JSON");
    bool namesOnly = false;
    profiles->add_flag("--names", namesOnly, "Print the names alone, one a line (for shell completion)")
        ->excludes(profilesAsJson);
    CLI::App* items = app.add_subcommand("items", "List the saved items of a profile");
    items->add_option("NAME", profileName, "Profile name (exact; the lowest slot wins)")->required();
    items->add_flag("--json", asJson, "Print JSON");
    CLI::App* log =
        app.add_subcommand("log", "List the backup log; a failed run is marked FAILED, its failed items under it");
    log->add_flag("--json", asJson, "Print JSON");
    CRunOptions run;
    CLI::App* backup = app.add_subcommand("backup", "Copy every saved item of a profile to its to path");
    backup->add_option("NAME", run.strProfile, "Profile name (exact; the lowest slot wins)")->required();
    CLI::App* restore = app.add_subcommand("restore", "Copy every copy of a profile back over its original");
    restore->add_option("NAME", run.strProfile, "Profile name (exact; the lowest slot wins)")->required();
    restore->add_flag("--yes", run.bConfirmed, "Answer Yes to the warning that originals will be overwritten");
    for (CLI::App* command : {backup, restore}) {
        command->add_flag("--allow-empty-source", run.bAllowEmptySource,
                          "Let an empty source folder empty its copy (an unmounted drive looks empty)");
        command->add_flag("--dry-run", run.bDryRun,
                          "Print what the run would create, replace and remove; change nothing");
        command->add_flag("--json", run.bJson, "With --dry-run: print the plan as JSON")->needs("--dry-run");
        command->add_flag("--no-trash", run.bNoTrash,
                          "Delete what the run replaces or removes for good instead of moving it to the Trash");
    }

    backup->add_option("--slot", run.nSlot, "Run only if the profile is still the one in this slot (schedules)")
        ->check(CLI::Range(0, kProfileSlotCount - 1));
    backup->add_flag("--create", run.bCreateFolders,
                     "Make a destination folder that is not there (else refused: its drive may not be plugged in)");
    backup->add_flag("--scheduled", run.bScheduled, "Started by a timer: problems raise a desktop notification");
    backup->add_flag("--notify", run.bNotify, "With --scheduled: a backup that went well raises one too");

    std::optional<std::string> settingKey;
    std::optional<std::string> settingValue;
    CLI::App* settings = app.add_subcommand("settings", "Print the settings, or change one: settings KEY yes|no");
    settings->add_option("KEY", settingKey, "backup-to-trash: a backup moves what it replaces or removes to the Trash");
    settings->add_option("VALUE", settingValue, "yes or no");

    CLI::App* verify = app.add_subcommand("verify", "Compare every copy of a profile with its original, byte for byte");
    verify->add_option("NAME", profileName, "Profile name (exact; the lowest slot wins)")->required();

    CProfileEdit edit;
    const char* const nameHelp = "Profile name (exact; the lowest slot wins)";
    CLI::App* newProfile = app.add_subcommand("new", "Make a profile in the first free slot, created now");
    newProfile->add_option("NAME", edit.strProfile, "Name of the new profile")->required();
    newProfile->add_option("--comment", edit.optComment, "Its comment");
    CLI::App* add = app.add_subcommand("add", "Add an item: FROM copied into DEST_FOLDER under its own name");
    add->add_option("NAME", edit.strProfile, nameHelp)->required();
    add->add_option("FROM", edit.strFrom, "The file or folder to back up")->required();
    add->add_option("DEST_FOLDER", edit.strDestinationFolder, "The folder its copy goes into")->required();
    CLI::App* remove = app.add_subcommand("remove", "Remove an item from a profile");
    remove->add_option("NAME", edit.strProfile, nameHelp)->required();
    remove->add_option("INDEX", edit.nIndex, "The item's place in the items list, 0 for the first")->required();
    CLI::App* comment = app.add_subcommand("comment", "Set a profile's comment");
    comment->add_option("NAME", edit.strProfile, nameHelp)->required();
    comment->add_option("TEXT", edit.optComment, "The comment (\"\" for none)")->required();
    CLI::App* rename = app.add_subcommand("rename", "Rename a profile");
    rename->add_option("NAME", edit.strProfile, nameHelp)->required();
    rename->add_option("NEW", edit.strNewName, "Its new name")->required();
    CLI::App* deleteProfile = app.add_subcommand("delete", "Delete a profile (its definition file is kept)");
    deleteProfile->add_option("NAME", edit.strProfile, nameHelp)->required();

    CScheduleTimes times;
    CLI::App* schedule = app.add_subcommand("schedule", "Back a profile up on a schedule (a systemd user timer)");
    schedule->add_option("NAME", profileName, nameHelp)->required();
    schedule->add_option("--daily", times.strDaily, "Every day at HH:MM");
    std::vector<std::string> weekly;
    schedule->add_option("--weekly", weekly, "Every week on DAY (Mon to Sun) at HH:MM")->expected(2);
    schedule->add_flag("--hourly", times.bHourly, "Every hour");
    schedule->add_flag("--notify", times.bNotify, "Raise a desktop notification after a backup that went well too");
    schedule->add_option("--on-calendar", times.strOnCalendar, "A systemd calendar expression");
    CLI::App* unschedule = app.add_subcommand("unschedule", "Remove a profile's schedule");
    unschedule->add_option("NAME", profileName, nameHelp)->required();
    CLI::App* schedules = app.add_subcommand("schedules", "List the schedules with their next and last runs");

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
        const int code = app.exit(error);
        return code == 0 ? kExitOk : kExitUsage;
    }

    CCliDatabase data(std::cerr);
    if (const int code = data.Open(database); code != kExitOk) {
        if (*backup && run.bScheduled)
            NoticeScheduledRun(run.strProfile, code, run.bNotify);
        return code;
    }
    if (*folder) {
        std::cout << data.Doc().m_strDatabaseFolder << '\n';
        return kExitOk;
    }
    if (*profiles)
        return namesOnly ? PrintProfileNames(data.Doc(), std::cout) : PrintProfiles(data.Doc(), asJson, std::cout);
    if (*items)
        return PrintItems(data.Doc(), profileName, asJson, std::cout, std::cerr);
    if (*backup) {
        const int code = RunBackupCommand(data, run, std::cout, std::cerr);
        if (run.bScheduled)
            NoticeScheduledRun(run.strProfile, code, run.bNotify);
        return code;
    }
    if (*restore)
        return RunRestoreCommand(data, run, std::cout, std::cerr);
    if (*settings)
        return SettingsCommand(data, settingKey, settingValue, std::cout, std::cerr);
    if (*verify)
        return VerifyCommand(data, profileName, std::cout, std::cerr);
    if (*newProfile)
        return NewProfileCommand(data, edit, std::cerr);
    if (*add)
        return AddItemCommand(data, edit, std::cerr);
    if (*remove)
        return RemoveItemCommand(data, edit, std::cerr);
    if (*comment)
        return CommentCommand(data, edit, std::cerr);
    if (*rename)
        return RenameCommand(data, edit, std::cerr);
    if (*deleteProfile)
        return DeleteProfileCommand(data, edit, std::cerr);
    if (*schedule) {
        if (weekly.size() == 2) {
            times.strWeeklyDay = weekly[0];
            times.strWeeklyAt = weekly[1];
        }
        return ScheduleCommand(data, profileName, times, std::cout, std::cerr);
    }
    if (*unschedule)
        return UnscheduleCommand(data, profileName, std::cout, std::cerr);
    if (*schedules)
        return ListSchedulesCommand(data, std::cout, std::cerr);
    if (const int code = data.LoadLog(); code != kExitOk)
        return code;
    return PrintLog(data.Doc(), data.Log(), asJson, std::cout);
}
