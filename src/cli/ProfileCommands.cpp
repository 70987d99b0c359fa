#include "cli/ProfileCommands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include "cli/CCliDatabase.h"
#include "cli/DestinationFolder.h"
#include "cli/ExitCodes.h"
#include "cli/FolderLock.h"
#include "cli/ItemEntries.h"
#include "cli/SavedItems.h"
#include "engine/ItemOverlap.h"
#include "platform/CInstanceLock.h"
#include "platform/CMessageBoxService.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "store/CDataFileError.h"
#include "store/ProfileFile.h"
#include "store/ProfileRules.h"

namespace {

int Refuse(CCliDatabase& data, const std::string& text, unsigned type = MB_ICONINFORMATION)
{
    data.MessageBoxes().Show("INFO BOX", text, type);
    return kExitRefused;
}

// Holds the folder and reads the catalogue again under the lock, so a change that another command saved
// meanwhile is not written over; then lets change work and saves what it reports as changed.
int WithHeldFolder(CCliDatabase& data, std::ostream& err, const std::function<int(CZephyrcaskDoc&)>& change)
{
    CZephyrcaskDoc& doc = data.Doc();
    const CInstanceLock lock(doc.m_strDatabaseFolder);
    if (const int code = RefuseUnlessHeld(lock, data, err); code != kExitOk)
        return code;
    if (GetEntryType(doc.GetDatabaseFileName()) != EEntryType::Missing)
        doc.LoadCatalogue(doc.GetDatabaseFileName());
    if (doc.DataFileProblems() > 0)
        return kExitDataFileError;
    try {
        return change(doc);
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
}

// Finds the named profile under the lock and hands its slot on.
int WithProfile(CCliDatabase& data, const std::string& name, std::ostream& err,
                const std::function<int(CZephyrcaskDoc&, int)>& change)
{
    return WithHeldFolder(data, err, [&](CZephyrcaskDoc& doc) {
        const int slot = FindProfileByName(doc, name, err);
        return slot < 0 ? static_cast<int>(kExitNoSuchProfile) : change(doc, slot);
    });
}

} // namespace

CNewProfileCommand::CNewProfileCommand() : CCommand("new", "Make a profile in the first free slot, created now") {}

void CNewProfileCommand::DeclareOptions(CLI::App& command)
{
    command.add_option("NAME", m_strProfile, "Name of the new profile")->required();
    command.add_option("--comment", m_optComment, "Its comment");
}

int CNewProfileCommand::Run(CCliDatabase& data, std::ostream& /*out*/, std::ostream& err)
{
    if (IsBlankName(m_strProfile))
        return Refuse(data, kNameNeededText);
    return WithHeldFolder(data, err, [&](CZephyrcaskDoc& doc) {
        const int slot = doc.FindProfile("");
        if (slot < 0)
            return Refuse(data, kProfilesFullText, MB_ICONEXCLAMATION);
        const CLocalTime created = doc.Clock().Now();
        // The definition file first: if it cannot be written, the catalogue does not name the profile.
        CreateEmptyProfileFile(doc, slot);
        doc.NameSlot(slot, m_strProfile, created);
        // Without --comment the slot keeps its comment, as a profile made in the window does.
        if (m_optComment)
            doc.m_strComment[slot] = *m_optComment;
        doc.SaveCatalogue();
        // A folder's first profile brings its log, as the window's first run does: a backup appends to it.
        if (GetEntryType(doc.GetLogFileName()) == EEntryType::Missing)
            doc.CreateEmptyLog();
        return static_cast<int>(kExitOk);
    });
}

CAddItemCommand::CAddItemCommand() : CCommand("add", "Add an item: FROM copied into DEST_FOLDER under its own name") {}

void CAddItemCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_option("FROM", m_strFrom, "The file or folder to back up")->required();
    command.add_option("DEST_FOLDER", m_strDestinationFolder, "The folder its copy goes into")->required();
}

int CAddItemCommand::Run(CCliDatabase& data, std::ostream& /*out*/, std::ostream& err)
{
    return WithProfile(data, m_strProfile, err, [&](CZephyrcaskDoc& doc, int slot) {
        const std::string from = TreePath(m_strFrom);
        const std::string folder = DestinationFolderOf(m_strDestinationFolder);
        // The trees list only what is there: a source that exists, a destination that is a folder.
        if (GetEntryType(from) == EEntryType::Missing) {
            err << "zephyrcask-cli: " << from << " does not exist; nothing was added\n";
            return static_cast<int>(kExitRefused);
        }
        if (std::string problem; !IsDestinationFolder(folder, &problem)) {
            err << "zephyrcask-cli: " << problem << "; nothing was added\n";
            return static_cast<int>(kExitRefused);
        }
        // The to path is built as the Define page's Add builds it: the destination folder with its
        // trailing separator, followed by the source's last component. The root has no name to copy to.
        const std::string name(LastPathComponent(from));
        if (name.empty())
            return Refuse(data, kPickASourceText);
        const std::string toPath = WithTrailingSeparator(folder) + name;
        std::vector<CProfileItem> items;
        if (const int code = LoadSavedItems(doc, slot, items); code != kExitOk)
            return code;
        // Two copies in one place, or one inside the other, would overwrite each other.
        if (const int shared = FindSharedDestination(items, toPath); shared >= 0) {
            const CProfileItem& earlier = items[static_cast<std::size_t>(shared)];
            return Refuse(data, SharedCopyHint(earlier));
        }
        items.push_back({from, toPath, IsFolderPath(from) ? EItemKind::Folder : EItemKind::File});
        SaveProfileFile(doc, slot, items);
        return static_cast<int>(kExitOk);
    });
}

CRemoveItemCommand::CRemoveItemCommand() : CCommand("remove", "Remove an item from a profile") {}

void CRemoveItemCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_option("INDEX", m_nIndex, "The item's place in the items list, 0 for the first")->required();
}

int CRemoveItemCommand::Run(CCliDatabase& data, std::ostream& /*out*/, std::ostream& err)
{
    return WithProfile(data, m_strProfile, err, [&](CZephyrcaskDoc& doc, int slot) {
        std::vector<CProfileItem> items;
        if (const int code = LoadSavedItems(doc, slot, items); code != kExitOk)
            return code;
        if (m_nIndex < 0 || m_nIndex >= static_cast<int>(items.size())) {
            err << "zephyrcask-cli: \"" << m_strProfile << "\" has no item " << m_nIndex << " (it has " << items.size()
                << ", numbered from 0); nothing was removed\n";
            return static_cast<int>(kExitRefused);
        }
        items.erase(items.begin() + m_nIndex);
        SaveProfileFile(doc, slot, items);
        return static_cast<int>(kExitOk);
    });
}

CCommentCommand::CCommentCommand() : CCommand("comment", "Set a profile's comment") {}

void CCommentCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_option("TEXT", m_strComment, "The comment (\"\" for none)")->required();
}

int CCommentCommand::Run(CCliDatabase& data, std::ostream& /*out*/, std::ostream& err)
{
    return WithProfile(data, m_strProfile, err, [&](CZephyrcaskDoc& doc, int slot) {
        doc.m_strComment[slot] = m_strComment;
        doc.SaveCatalogue();
        return static_cast<int>(kExitOk);
    });
}

CRenameCommand::CRenameCommand() : CCommand("rename", "Rename a profile") {}

void CRenameCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_option("NEW", m_strNewName, "Its new name")->required();
}

int CRenameCommand::Run(CCliDatabase& data, std::ostream& /*out*/, std::ostream& err)
{
    if (IsBlankName(m_strNewName))
        return Refuse(data, kNameNeededText);
    return WithProfile(data, m_strProfile, err, [&](CZephyrcaskDoc& doc, int slot) {
        doc.m_strProfileName[slot] = m_strNewName;
        doc.SaveCatalogue();
        return static_cast<int>(kExitOk);
    });
}

CDeleteProfileCommand::CDeleteProfileCommand() : CCommand("delete", "Delete a profile (its definition file is kept)") {}

void CDeleteProfileCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
}

int CDeleteProfileCommand::Run(CCliDatabase& data, std::ostream& /*out*/, std::ostream& err)
{
    // The slot is freed; its definition file stays until a new profile takes the slot, as in the window.
    return WithProfile(data, m_strProfile, err, [&](CZephyrcaskDoc& doc, int slot) {
        doc.m_strProfileName[slot].clear();
        doc.SaveCatalogue();
        return static_cast<int>(kExitOk);
    });
}
