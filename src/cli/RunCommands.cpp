#include "cli/RunCommands.h"

#include <ostream>
#include <utility>
#include <vector>

#include "cli/CCliDatabase.h"
#include "cli/CCliRunHost.h"
#include "cli/ExitCodes.h"
#include "cli/FolderLock.h"
#include "cli/SavedItems.h"
#include "engine/CItemRun.h"
#include "platform/CInstanceLock.h"
#include "store/CDataFileError.h"
#include "store/ProfileFile.h"

namespace {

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
    CStderrMessageBox& messages = data.MessageBoxes();
    if (kind == ERunKind::Restore && !options.bConfirmed) {
        messages.Show(CItemRun::kRestoreWarningCaption, CItemRun::kRestoreWarningText, MB_YESNO | MB_ICONQUESTION);
        err << "zephyrcask-cli: nothing was restored; give --yes to restore\n";
        return kExitNotConfirmed;
    }
    const CInstanceLock lock(doc.m_strDatabaseFolder);
    if (const int code = RefuseUnlessHeld(lock, data, err); code != kExitOk)
        return code;
    if (const int code = data.LoadLog(); code != kExitOk)
        return code;
    std::vector<CProfileItem> items;
    if (const int code = LoadSavedItems(doc, slot, items); code != kExitOk)
        return code;

    std::vector<CProfileItem> rows = items;
    if (kind == ERunKind::Restore) {
        for (CProfileItem& row : rows)
            std::swap(row.strFrom, row.strTo);
    }
    doc.m_nOpenedProfile = slot;
    CCliRunHost host(rows, options.bAllowEmptySource, doc, data.Log(), messages, out, err);
    CItemRun run(host, doc, rows);
    kind == ERunKind::Backup ? run.RunBackup() : run.RunRestore();
    PrintRunSummary(run.Summary(), out);
    try {
        data.Log().SaveLog(doc);
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
    return host.AllItemsCopied() && !items.empty() ? kExitOk : kExitIncomplete;
}

} // namespace

int RunBackupCommand(CCliDatabase& data, const CRunOptions& options, std::ostream& out, std::ostream& err)
{
    return RunProfile(data, options, ERunKind::Backup, out, err);
}

int RunRestoreCommand(CCliDatabase& data, const CRunOptions& options, std::ostream& out, std::ostream& err)
{
    return RunProfile(data, options, ERunKind::Restore, out, err);
}
