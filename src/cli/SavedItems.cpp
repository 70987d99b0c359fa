/*
 * Turns a profile name into its slot and loads that slot's saved items. Each failure is reported
 * first and then returned as an exit code, so a command can return the result as it is.
 */
#include "cli/SavedItems.h"

#include <ostream>

#include "cli/ExitCodes.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"

int FindProfileByName(const CZephyrcaskDoc& doc, const std::string& name, std::ostream& err)
{
    // An empty name skips the lookup and counts as not found, because free slots also carry empty
    // names.
    const int slot = name.empty() ? -1 : doc.FindProfile(name);
    if (slot < 0)
        err << "zephyrcask-cli: no profile is named \"" << name << "\"\n";
    return slot;
}

int LoadSavedItems(const CZephyrcaskDoc& doc, int slot, std::vector<CProfileItem>& items)
{
    try {
        return LoadProfileFile(doc, slot, items) ? kExitOk : kExitDataFileError;
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
}

int LoadProfileItems(const CZephyrcaskDoc& doc, const std::string& name, std::vector<CProfileItem>& items,
                     std::ostream& err)
{
    const int slot = FindProfileByName(doc, name, err);
    return slot < 0 ? kExitNoSuchProfile : LoadSavedItems(doc, slot, items);
}
