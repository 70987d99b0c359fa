#include "cli/RunCommands.h"

#include <CLI/CLI.hpp>
#include <ctime>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "cli/AsOfCopies.h"
#include "cli/AsOfPlan.h"
#include "cli/CCliDatabase.h"
#include "cli/CCliRunHost.h"
#include "cli/ExitCodes.h"
#include "cli/FolderLock.h"
#include "cli/ItemEntries.h"
#include "cli/PlanOutput.h"
#include "cli/ScheduledRunNotice.h"
#include "cli/SavedItems.h"
#include "engine/ProfileExclusions.h"
#include "engine/CItemRun.h"
#include "platform/CInstanceLock.h"
#include "store/CDataFileError.h"
#include "store/ProfileFile.h"
#include "store/Settings.h"

namespace {

// The saved items of a profile as a run of this kind copies them: a restore's from and to swapped.
int LoadRows(CZephyrcaskDoc& doc, int slot, ERunKind kind, std::vector<CProfileItem>& rows)
{
    if (const int code = LoadSavedItems(doc, slot, rows); code != kExitOk)
        return code;
    if (kind == ERunKind::Restore) {
        for (CProfileItem& row : rows)
            std::swap(row.strFrom, row.strTo);
    }
    return kExitOk;
}

// Gives run what the profile in slot and the settings say of it: the exclusion rules (held in *rules)
// and how it keeps versions. False once a rules file that cannot be read was reported.
bool SetUpRun(CZephyrcaskDoc& doc, int slot, const CRunOptions& options, ERunKind kind, CItemRun& run,
              CExclusionRules* rules)
{
    if (!LoadProfileExclusions(doc, slot, rules))
        return false;
    run.SetExclusions(rules);
    run.SetKeepVersions(!options.bNoTrash && kind == ERunKind::Backup ? BackupVersionKeeping(doc) : std::nullopt);
    return true;
}

// What the run of rows would change, walked as the run walks, with nothing changed, asked or logged. Rows
// rebuilt as of a time are shown as the entries of the copies they were rebuilt from.
int PrintPlan(CCliDatabase& data, int slot, const std::vector<CProfileItem>& rows, const CRunOptions& options,
              ERunKind kind, const CAsOfCopies* asOf, std::ostream& out)
{
    CZephyrcaskDoc& doc = data.Doc();
    std::ostringstream quiet;
    CCliRunHost host(rows, options, doc, data.Log(), quiet, quiet);
    CItemRun run(host, doc, rows);
    CExclusionRules rules;
    if (!SetUpRun(doc, slot, options, kind, run, &rules))
        return kExitDataFileError;
    std::optional<CPlanPrinter> printer;
    std::optional<CPlanJson> json;
    CPlanReceiver& receiver =
        options.bJson ? static_cast<CPlanReceiver&>(json.emplace(out, options.strProfile, kind)) : printer.emplace(out);
    if (asOf != nullptr)
        run.SetRowsBelowItems(asOf->RowsBelowItems());
    const std::vector<std::pair<std::string, std::time_t>> none;
    CAsOfPlan shown(receiver, asOf != nullptr ? asOf->Sources() : none);
    run.Plan(kind, shown);
    if (json)
        json->Finish();
    return kExitOk;
}

int RunRows(CCliDatabase& data, int slot, const CRunOptions& options, ERunKind kind, std::vector<CProfileItem>& rows,
            std::ostream& out, std::ostream& err, const CAsOfCopies* asOf = nullptr);
int RunAsOf(CCliDatabase& data, int slot, const CRunOptions& options, std::ostream& out, std::ostream& err);

int RunProfile(CCliDatabase& data, const CRunOptions& options, ERunKind kind, std::ostream& out, std::ostream& err)
{
    CZephyrcaskDoc& doc = data.Doc();
    const int slot = options.nSlot >= 0 ? options.nSlot : FindProfileByName(doc, options.strProfile, err);
    if (slot < 0)
        return kExitNoSuchProfile;
    // A schedule names its profile by slot and name: one deleted or renamed since is not run in its place.
    if (slot >= kProfileSlotCount || doc.m_strProfileName[slot] != options.strProfile) {
        err << "zephyrcask-cli: the profile \"" << options.strProfile << "\" of slot " << slot
            << " is gone (deleted or renamed); nothing was copied. Remove its schedule with: zephyrcask-cli unschedule "
               "\""
            << options.strProfile << "\"\n";
        return kExitNoSuchProfile;
    }
    if (options.bDryRun && !options.optAsOf) {
        std::vector<CProfileItem> rows;
        const int code = LoadRows(doc, slot, kind, rows);
        return code != kExitOk ? code : PrintPlan(data, slot, rows, options, kind, nullptr, out);
    }
    if (kind == ERunKind::Restore && !options.bConfirmed && !options.optTo && !options.bDryRun) {
        PrintRestoreWarning(!options.bNoTrash, err);
        err << "zephyrcask-cli: nothing was restored; give --yes to restore\n";
        return kExitNotConfirmed;
    }
    // A plan as of a time reads the copies as a run does: a run changing them meanwhile would mislead it.
    const CInstanceLock lock(doc.m_strDatabaseFolder);
    if (const int code = RefuseUnlessHeld(lock, data, err); code != kExitOk)
        return code;
    if (options.optAsOf)
        return RunAsOf(data, slot, options, out, err);
    if (const int code = data.LoadLog(); code != kExitOk)
        return code;
    std::vector<CProfileItem> rows;
    if (const int code = LoadRows(doc, slot, kind, rows); code != kExitOk)
        return code;
    return RunRows(data, slot, options, kind, rows, out, err);
}

// A restore of the copies, or of the entries named, as they were at a backup, with the database folder's
// lock held: rebuilt, they take the copies' place for the run or its plan, and go with it; or they are
// made in the folder given.
int RunAsOf(CCliDatabase& data, int slot, const CRunOptions& options, std::ostream& out, std::ostream& err)
{
    CZephyrcaskDoc& doc = data.Doc();
    std::vector<CProfileItem> items;
    if (const int code = LoadSavedItems(doc, slot, items); code != kExitOk)
        return code;
    std::vector<CItemEntry> entries;
    if (options.paths.empty()) {
        for (const CProfileItem& item : items)
            entries.push_back({item, std::string()});
    }
    if (const int code = FindItemEntries(items, options.paths, options.strProfile, &entries, err); code != kExitOk)
        return code;
    CAsOfCopies asOf(doc);
    std::vector<CProfileItem> rows;
    if (const int code = asOf.Rebuild(*options.optAsOf, options.optTo, options.bDryRun, entries, rows, err);
        code != kExitOk)
        return code;
    if (options.bDryRun)
        return PrintPlan(data, slot, rows, options, ERunKind::Restore, &asOf, out);
    if (options.optTo) {
        asOf.Keep(out);
        return kExitOk;
    }
    if (const int code = data.LoadLog(); code != kExitOk)
        return code;
    return RunRows(data, slot, options, ERunKind::Restore, rows, out, err, &asOf);
}

// The run of rows, with the database folder's lock held and the log loaded.
int RunRows(CCliDatabase& data, int slot, const CRunOptions& options, ERunKind kind, std::vector<CProfileItem>& rows,
            std::ostream& out, std::ostream& err, const CAsOfCopies* asOf)
{
    CZephyrcaskDoc& doc = data.Doc();
    const bool useTrash = !options.bNoTrash && kind == ERunKind::Restore;

    doc.m_nOpenedProfile = slot;
    CCliRunHost host(rows, options, doc, data.Log(), out, err);
    if (asOf != nullptr)
        host.ShowRebuiltAs(asOf->Sources());
    CItemRun run(host, doc, rows);
    if (asOf != nullptr)
        run.SetRowsBelowItems(asOf->RowsBelowItems());
    run.SetUseTrash(useTrash);
    CExclusionRules rules;
    if (!SetUpRun(doc, slot, options, kind, run, &rules))
        return kExitDataFileError;
    kind == ERunKind::Backup ? run.RunBackup() : run.RunRestore();
    PrintRunSummary(run.Summary(), out);
    try {
        data.Log().SaveLog(doc);
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
    return host.AllItemsCopied() && !rows.empty() ? kExitOk : kExitIncomplete;
}

} // namespace

CRunCommand::CRunCommand(std::string name, std::string description, ERunKind kind)
    : CCommand(std::move(name), std::move(description)), m_kind(kind)
{
}

void CRunCommand::DeclareRunOptions(CLI::App& command)
{
    command.add_flag("--allow-empty-source", m_options.bAllowEmptySource,
                     "Let an empty source folder empty its copy (an unmounted drive looks empty)");
    command.add_flag("--dry-run", m_options.bDryRun,
                     "Print what the run would create, replace and remove; change nothing");
    command.add_flag("--json", m_options.bJson, "With --dry-run: print the plan as JSON")->needs("--dry-run");
    command.add_flag("--no-trash", m_options.bNoTrash,
                     "Delete what the run replaces or removes for good instead of moving it to the Trash");
}

int CRunCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    return RunProfile(data, m_options, m_kind, out, err);
}

CBackupCommand::CBackupCommand()
    : CRunCommand("backup", "Copy every saved item of a profile to its to path", ERunKind::Backup)
{
}

void CBackupCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_options.strProfile);
    DeclareRunOptions(command);
    command.add_option("--slot", m_options.nSlot, "Run only if the profile is still the one in this slot (schedules)")
        ->check(CLI::Range(0, kProfileSlotCount - 1));
    command.add_flag("--create", m_options.bCreateFolders,
                     "Make a destination folder that is not there (else refused: its drive may not be plugged in)");
    command.add_flag("--scheduled", m_options.bScheduled, "Started by a timer: problems raise a desktop notification");
    command.add_flag("--notify", m_options.bNotify, "With --scheduled: a backup that went well raises one too");
}

void CBackupCommand::Finished(int exitCode)
{
    if (m_options.bScheduled)
        NoticeScheduledRun(m_options.strProfile, exitCode, m_options.bNotify);
}

CRestoreCommand::CRestoreCommand()
    : CRunCommand("restore", "Copy every copy of a profile back over its original", ERunKind::Restore)
{
}

void CRestoreCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_options.strProfile);
    command.add_flag("--yes", m_options.bConfirmed, "Answer Yes to the warning that originals will be overwritten");
    command.add_option("--as-of", m_options.optAsOf,
                       "Restore the copies as they were at the last backup by TIME (a time \"versions\" lists, "
                       "2026-12-01, yesterday, 3 days ago)");
    command
        .add_option("--to", m_options.optTo,
                    "With --as-of: rebuild each copy, or each PATH, in FOLDER under its own name, leaving the "
                    "originals alone")
        ->needs("--as-of");
    command
        .add_option("PATH", m_options.paths,
                    "With --as-of: only this original file or folder of an item, or an entry inside one")
        ->needs("--as-of");
    DeclareRunOptions(command);
}
