/*
 * Names, writes and reads a profile slot's definition file: a 32-bit item count, then a from and a
 * to string for each item. Writers call the doc's set-aside step after writing and before closing
 * the archive. The reader notes a file it could not open (other than a missing one) or could not
 * read whole, so the next write keeps that file aside rather than replacing it.
 */
#include "store/ProfileFile.h"

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "platform/CMessageBoxService.h"
#include "platform/FileSystem.h"
#include "store/CArchive.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/ExclusionFile.h"

namespace {

// Only a real slot has a file; writing one for anything else would invent a profile nobody can open.
void RequireSlot(int slot)
{
    // Valid slots run from 0 to kProfileSlotCount - 1, so -1 or kProfileSlotCount itself throws.
    if (slot < 0 || slot >= kProfileSlotCount)
        throw std::out_of_range("profile slot " + std::to_string(slot) + " does not exist");
}

} // namespace

std::string GetProfileFileName(const CZephyrcaskDoc& doc, int slot)
{
    // The folder is joined as it is, and no separator is added before the file name.
    return doc.m_strDatabaseFolder + ProfileFileNameOf(slot);
}

std::string ProfileFileNameOf(int slot)
{
    return "ZCprofile" + std::to_string(slot) + ".dat";
}

bool IsFolderPath(const std::string& path)
{
    return LookUpRoot(path).kind == ERootKind::Folder;
}

void CreateEmptyProfileFile(const CZephyrcaskDoc& doc, int slot)
{
    RequireSlot(slot);
    const std::string path = GetProfileFileName(doc, slot);
    CArchive archive = CArchive::OpenForStore(path);
    // A count of 0 and nothing after it, which is the layout SaveProfileFile writes for an empty
    // list.
    archive.WriteInt(0);
    doc.SetAsideIfUnread(path);
    archive.Close();
    // A new profile in the slot starts without the rules of the one that was there.
    SaveExclusionText(doc, slot, {});
}

void SaveProfileFile(CZephyrcaskDoc& doc, int slot, const std::vector<CProfileItem>& items)
{
    RequireSlot(slot);
    const std::string path = GetProfileFileName(doc, slot);
    CArchive archive = CArchive::OpenForStore(path);
    archive.WriteInt(static_cast<std::int32_t>(items.size()));
    for (const CProfileItem& item : items) {
        archive.WriteString(item.strFrom);
        archive.WriteString(item.strTo);
    }
    doc.SetAsideIfUnread(path);
    archive.Close();
    // Reached only when Close returns, so a write that throws leaves the flag set.
    doc.m_bProfileModified = false;
}

bool LoadProfileFile(const CZephyrcaskDoc& doc, int slot, std::vector<CProfileItem>& items)
{
    const std::string path = GetProfileFileName(doc, slot);
    int error = 0;
    std::optional<CArchive> archive = CArchive::OpenForLoad(path, &error);
    if (!archive) {
        // A missing file is only reported. Any other open error also marks the path, so a later
        // write sets the file aside.
        if (error != ENOENT)
            doc.NoteUnreadFile(path);
        doc.ReportUnopenedDataFile("Cannot open profile file !! ERROR 1644");
        return false;
    }
    // Cleared only after the open succeeds, so a failed open leaves the caller's items as they
    // were.
    items.clear();
    try {
        ReadProfileItems(*archive, items);
    } catch (const CDataFileError&) {
        doc.NoteUnreadFile(path);
        throw;
    }
    archive->Close();
    return true;
}

void ReadProfileItems(CArchive& archive, std::vector<CProfileItem>& items)
{
    // A count of 0 or below reads no items.
    const std::int32_t count = archive.ReadInt();
    for (std::int32_t i = 0; i < count; ++i) {
        CProfileItem item;
        item.strFrom = archive.ReadString();
        item.strTo = archive.ReadString();
        item.kind = IsFolderPath(item.strFrom) ? EItemKind::Folder : EItemKind::File;
        items.push_back(std::move(item));
    }
}
