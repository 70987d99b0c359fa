/*
 * Manages scheduled backups as systemd user timers. schedule checks the times and the profile,
 * writes a service unit and a timer unit, then reloads systemd and enables the timer. unschedule
 * finds units by the profile name each timer records, then disables and deletes them. schedules
 * lists them with what systemctl show reports. Units are found by scanning the user unit folder
 * for the shared prefix and keeping only timers whose recorded database folder is the open one, so
 * several database folders can share that folder.
 */
#include "cli/ScheduleCommands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "cli/SavedItems.h"
#include "cli/TextTable.h"
#include "platform/ChildProcess.h"
#include "platform/FileSystem.h"
#include "platform/RemoteLocation.h"
#include "platform/XdgFolders.h"
#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"

namespace {

// Must match the prefix that ScheduleUnitName builds; SchedulesOf skips any file without it.
constexpr const char* kUnitPrefix = "zephyrcask-backup-";

std::string UserUnitFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config/") + "systemd/user/";
}

std::string ThisProgram()
{
    std::error_code error;
    // The service starts the binary that wrote it, by its real path; when the link cannot be read,
    // the bare program name is written instead.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "zephyrcask-cli" : self.string();
}

CChildResult Systemctl(std::vector<std::string> args)
{
    // Every call goes to the per-user manager, never the system one.
    args.insert(args.begin(), {"systemctl", "--user"});
    return RunChild(args);
}

std::string FirstLine(const std::string& text)
{
    // When there is no newline, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\n'));
}

std::string ReadUnit(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, which ReadTimerUnit rejects because it
    // has no profile line.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteUnit(const std::string& path, const std::string& text)
{
    CAtomicFile file(path);
    file.Write(text);
    file.Commit();
}

// The schedules of this database folder, by unit name.
std::map<std::string, CScheduledBackup> SchedulesOf(const std::string& databaseFolder)
{
    std::map<std::string, CScheduledBackup> schedules;
    std::error_code error;
    // An error opening the folder, such as when it does not exist yet, ends the loop with no
    // schedules instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(UserUnitFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kUnitPrefix, 0) != 0 || entry.path().extension() != ".timer")
            continue;
        const std::optional<CScheduledBackup> backup = ReadTimerUnit(ReadUnit(entry.path()));
        // The map key is the file's stem, the unit name without its suffix; timers of other
        // database folders are left out.
        if (backup && backup->strDatabaseFolder == databaseFolder)
            schedules[entry.path().stem().string()] = *backup;
    }
    return schedules;
}

// systemctl show's KEY=VALUE lines.
std::map<std::string, std::string> ShowProperties(const std::string& unit, const std::vector<std::string>& keys)
{
    std::vector<std::string> args = {"show", unit};
    for (const std::string& key : keys)
        args.push_back("--property=" + key);
    const CChildResult result = Systemctl(args);
    std::map<std::string, std::string> properties;
    // A failed systemctl gives an empty map, which CSchedulesCommand takes to mean that systemd is
    // not answering.
    if (result.nExitCode != 0)
        return properties;
    std::istringstream lines(result.strOutput);
    for (std::string line; std::getline(lines, line);) {
        // The line is split at the first '=' only, so a value containing '=' stays whole; lines
        // without one are ignored.
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            properties[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return properties;
}

std::string Known(const std::string& value)
{
    // systemctl show reports unset times as empty or n/a, and both print as a dash.
    return value.empty() || value == "n/a" ? "-" : value;
}

} // namespace

CScheduleCommand::CScheduleCommand() : CCommand("schedule", "Back a profile up on a schedule (a systemd user timer)") {}

void CScheduleCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_option("--daily", m_times.strDaily, "Every day at HH:MM");
    // expected(2) makes CLI11 take exactly two words, the day and the time, into m_weekly.
    command.add_option("--weekly", m_weekly, "Every week on DAY (Mon to Sun) at HH:MM")->expected(2);
    command.add_flag("--hourly", m_times.bHourly, "Every hour");
    command.add_flag("--notify", m_times.bNotify, "Raise a desktop notification after a backup that went well too");
    command.add_option("--on-calendar", m_times.strOnCalendar, "A systemd calendar expression");
}

int CScheduleCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    if (m_weekly.size() == 2) {
        m_times.strWeeklyDay = m_weekly[0];
        m_times.strWeeklyAt = m_weekly[1];
    }
    std::string problem;
    // The times are checked before the profile lookup, so a bad time is a usage error even for an
    // unknown name.
    const std::optional<std::string> calendar = CalendarOf(m_times, problem);
    if (!calendar) {
        err << "zephyrcask-cli: " << problem << "\n";
        return kExitUsage;
    }
    CZephyrcaskDoc& doc = data.Doc();
    const int slot = FindProfileByName(doc, m_strProfile, err);
    if (slot < 0)
        return kExitNoSuchProfile;
    // A mistyped expression would give a timer that never fires; systemd says what it reads, if it is here.
    if (const CChildResult check = RunChild({"systemd-analyze", "calendar", *calendar});
        check.nExitCode != 0 && check.nExitCode != 127) {
        // Reached only when systemd-analyze ran and refused; 127 means the tool is missing, and
        // scheduling then goes on unchecked.
        err << "zephyrcask-cli: systemd cannot read the time \"" << *calendar << "\": " << FirstLine(check.strOutput)
            << "\n";
        return kExitUsage;
    }
    // Both slot and name are recorded: the run passes --slot to refuse a slot that now holds
    // another profile, and unschedule matches by name.
    const CScheduledBackup backup{ThisProgram(), doc.m_strDatabaseFolder, slot, m_strProfile,
                                  *calendar,     m_times.bNotify};
    const std::string folder = UserUnitFolder();
    // The same folder and slot always give the same name, so scheduling a profile again overwrites
    // its units instead of adding a second timer.
    const std::string unit = ScheduleUnitName(doc.m_strDatabaseFolder, slot);
    try {
        if (const int error = CreateFolderPath(folder, 0755); error != 0)
            throw CFileError::FromErrno(error, folder);
        // The service is written before the timer that starts it.
        WriteUnit(folder + unit + ".service", ServiceUnitText(backup));
        WriteUnit(folder + unit + ".timer", TimerUnitText(backup));
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
    out << "Wrote " << folder << unit << ".service and .timer (" << *calendar << ")\n";
    // A scheduled run has no one to type a password or to accept a host key.
    if (std::vector<CProfileItem> items; LoadSavedItems(doc, slot, items) == kExitOk &&
        std::any_of(items.begin(), items.end(), [](const CProfileItem& item) { return LooksRemote(item.strTo); }))
        out << "Note: " << m_strProfile << " copies to another machine. A scheduled run asks nothing: ssh must log "
               "in there with a key it can use on its own (through the SSH agent, or a key without a passphrase), "
               "and the machine's host key must be accepted beforehand.\n";
    // daemon-reload comes first, so systemd reads the new or changed files before enable acts on
    // them.
    CChildResult enable = Systemctl({"daemon-reload"});
    if (enable.nExitCode == 0)
        enable = Systemctl({"enable", "--now", unit + ".timer"});
    if (enable.nExitCode != 0) {
        err << "zephyrcask-cli: the schedule could not be enabled: "
            << (enable.nExitCode == 127 ? "systemctl is not installed" : FirstLine(enable.strOutput)) << "\n"
            << "zephyrcask-cli: where a user systemd runs, enable it with: systemctl --user daemon-reload && "
               "systemctl --user enable --now "
            << unit << ".timer\n";
        // The units stay on disk, so the printed commands can enable them later; this code differs
        // from a write failure's.
        return kExitNotEnabled;
    }
    out << "Enabled " << unit << ".timer\n";
    return kExitOk;
}

CUnscheduleCommand::CUnscheduleCommand() : CCommand("unschedule", "Remove a profile's schedule") {}

void CUnscheduleCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
}

int CUnscheduleCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    // Found by the name the schedule recorded, so the schedule of a deleted profile can go too.
    bool found = false;
    const std::string folder = UserUnitFolder();
    for (const auto& [unit, backup] : SchedulesOf(data.Doc().m_strDatabaseFolder)) {
        if (backup.strProfile != m_strProfile)
            continue;
        found = true;
        // The result is ignored, so the files are removed even where no user systemd runs; removal
        // errors are ignored too.
        Systemctl({"disable", "--now", unit + ".timer"});
        for (const char* suffix : {".timer", ".service"}) {
            std::error_code error;
            std::filesystem::remove(folder + unit + suffix, error);
        }
        out << "Removed " << folder << unit << ".service and .timer\n";
    }
    if (!found) {
        err << "zephyrcask-cli: no schedule backs up a profile named \"" << m_strProfile << "\"\n";
        return kExitNoSuchProfile;
    }
    // A single reload after all removals; its result does not change the exit code.
    Systemctl({"daemon-reload"});
    return kExitOk;
}

CSchedulesCommand::CSchedulesCommand() : CCommand("schedules", "List the schedules with their next and last runs") {}

int CSchedulesCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    const CZephyrcaskDoc& doc = data.Doc();
    CTextTable table({"PROFILE", "SLOT", "WHEN", "NEXT", "LAST", "RESULT"});
    bool known = true;
    for (const auto& [unit, backup] : SchedulesOf(doc.m_strDatabaseFolder)) {
        // The range check guards the array index; a slot that now holds a different name also
        // marks the profile as gone.
        const bool gone = backup.nSlot < 0 || backup.nSlot >= kProfileSlotCount ||
                          doc.m_strProfileName[backup.nSlot] != backup.strProfile;
        auto timer = ShowProperties(unit + ".timer", {"NextElapseUSecRealtime", "LastTriggerUSec"});
        auto service = ShowProperties(unit + ".service", {"Result", "ExecMainStatus"});
        // One timer that systemd does not know is enough to print the warning after the table.
        known = known && !timer.empty();
        std::string result = "-";
        // RESULT is filled only once the timer has fired; otherwise the service's main status is
        // shown, for example "failed (exit 5)".
        if (Known(timer["LastTriggerUSec"]) != "-")
            result = service["Result"] == "success" ? "done" : "failed (exit " + service["ExecMainStatus"] + ")";
        table.AddRow({backup.strProfile + (gone ? " (profile gone)" : ""), std::to_string(backup.nSlot),
                      backup.strCalendar, Known(timer["NextElapseUSecRealtime"]), Known(timer["LastTriggerUSec"]),
                      result});
    }
    table.Print(out);
    if (!known)
        err << "zephyrcask-cli: no user systemd answers here, so the next and last runs are not known\n";
    // Listing succeeds even without systemd; each row still shows the recorded profile, slot and
    // calendar.
    return kExitOk;
}
