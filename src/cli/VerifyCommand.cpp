#include "cli/VerifyCommand.h"

#include <ostream>
#include <vector>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "cli/SavedItems.h"
#include "cli/TerminalProgress.h"
#include "engine/TreeCompare.h"
#include "platform/CInstanceLock.h"
#include "store/CDataFileError.h"

int VerifyCommand(CCliDatabase& data, const std::string& profile, std::ostream& out, std::ostream& err)
{
    CZephyrcaskDoc& doc = data.Doc();
    const int slot = FindProfileByName(doc, profile, err);
    if (slot < 0)
        return kExitNoSuchProfile;
    // A run changing the copies meanwhile would show as differences that are none.
    const CInstanceLock lock(doc.m_strDatabaseFolder);
    if (lock.IsInUse()) {
        err << "zephyrcask-cli: " << doc.m_strDatabaseFolder
            << " is in use by another Zephyrcask; nothing was checked\n";
        return kExitInUse;
    }
    std::vector<CProfileItem> items;
    if (const int code = LoadSavedItems(doc, slot, items); code != kExitOk)
        return code;

    std::size_t differences = 0;
    std::uint64_t bytesBefore = 0;
    for (const CProfileItem& item : items) {
        CTerminalProgress progress(err);
        std::uint64_t bytes = 0;
        const std::vector<CDifference> found =
            CompareTrees(item.strFrom, item.strTo, [&](const std::string& path, std::uint64_t read) {
                bytes = read;
                progress.ShowBytes(bytesBefore + read, path);
            });
        bytesBefore += bytes;
        for (const CDifference& difference : found) {
            out << difference.strWhat << "  " << difference.strPath;
            if (!difference.strDetail.empty())
                out << "  (" << difference.strDetail << ")";
            out << '\n';
        }
        differences += found.size();
    }
    out << (differences == 0 ? std::string("The copy is whole.")
                             : std::to_string(differences) + (differences == 1 ? " difference." : " differences."))
        << '\n';
    return differences == 0 ? kExitOk : kExitIncomplete;
}
