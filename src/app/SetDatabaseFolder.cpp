/*
 * Changes the database folder. After an explanation, a folder picker and a confirmation, it takes
 * the new folder's lock, writes the current profiles, exclusions, catalogue and log into it, moves
 * the lock over, and records the new path. Picking the folder that is already held skips the
 * writing and keeps the lock. Failures are shown in a box; before the lock moves, they leave the
 * folder and the lock as they were.
 */
#include "app/SetDatabaseFolder.h"

#include <sys/stat.h>

#include "app/CZephyrcaskView.h"
#include "controls/CFolderDialog.h"
#include "platform/CInstanceLock.h"
#include "platform/CMessageBoxService.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/CopyDataFile.h"
#include "store/ExclusionFile.h"
#include "store/DatabaseFolderFiles.h"
#include "store/ProfileFile.h"

namespace {

// Compares device and inode, so two spellings of one folder match, such as one through a symbolic
// link. It gives false when either folder cannot be examined.
bool IsSameFolder(const std::string& first, const std::string& second)
{
    struct stat a = {};
    struct stat b = {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool HoldsDataFiles(const std::string& folder)
{
    // True as soon as any data file's name exists there, whatever kind of entry it is.
    for (const std::string& name : DatabaseFolderFileNames()) {
        if (GetEntryType(folder + name) != EEntryType::Missing)
            return true;
    }
    return false;
}

// Writes the current data into folder: the profile definition files as they are on disk, then the
// catalogue and the log from memory. Each file is replaced atomically.
void WriteDataInto(CZephyrcaskDoc& doc, CZephyrcaskView& view, const std::string& folder)
{
    // The old path is kept so that files can be copied from it and the document can go back to it.
    const std::string oldFolder = doc.m_strDatabaseFolder;
    // Nothing was read from an old folder that could not be opened, and nothing is taken from it.
    for (int slot = 0; slot < kProfileSlotCount && doc.IsDatabaseFolderOpen(); ++slot) {
        CopyDataFile(oldFolder + ProfileFileNameOf(slot), folder + ProfileFileNameOf(slot));
        CopyDataFile(oldFolder + ExclusionFileNameOf(slot), folder + ExclusionFileNameOf(slot));
    }
    // The folder is switched only after the copies, so a failing copy leaves the document's folder
    // untouched; the saves below write into the new one.
    doc.m_strDatabaseFolder = folder;
    try {
        doc.SaveCatalogue();
        view.SaveLogFile();
    } catch (...) {
        // The document goes back to its old folder before the error goes on, so the caller sees
        // nothing changed.
        doc.m_strDatabaseFolder = oldFolder;
        throw;
    }
}

} // namespace

void OnSetDatabaseFolder(CZephyrcaskDoc& doc, CZephyrcaskView& view, std::unique_ptr<CInstanceLock>& lock,
                         QWidget* owner)
{
    // The explanation comes first, whatever the person does next.
    doc.AppMessageBox(
        "This option allows you to change the\t\t\t\t  \ndefault database folder. In the next\t\t\t\t  \n"
        "screen, select the new folder where the\t\t\t\t  \ndatabase files are to be saved.The current\t\t\t\t  \n"
        "database files will be moved to the folder\t\t\t\t  \nthats selected.",
        MB_ICONINFORMATION);
    std::string folder;
    CFolderDialog picker(&folder, owner);
    if (picker.exec() != QDialog::Accepted)
        return;
    // Folder names are joined to file names as folder + name, so the trailing separator is needed
    // by HoldsDataFiles and WriteDataInto.
    folder = WithTrailingSeparator(folder);
    if (doc.AppMessageBox("You have selected folder\t\t                \n" + folder +
                              "\t\t\t\t\t    \nas the Zephyrcask database folder.\t\t\t\t\t    \nIs this correct ?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    // Without the lock, the current folder could not be opened: even when it can be now, nothing of it
    // was read, so its files are only replaced after the question below.
    if (!lock || !lock->IsHeld() || !IsSameFolder(folder, doc.m_strDatabaseFolder)) {
        // The question is asked only when data files are already there; answering no changes
        // nothing.
        if (HoldsDataFiles(folder) && doc.AppMessageBox("The folder\t\t\t\t  \n" + folder +
                                                            "\nalready holds Zephyrcask data files.\t\t\t\t  \n\n"
                                                            "Replace them with the current profiles and log ?",
                                                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // The new lock is taken before anything is written, and the old one stays held until the
        // move below.
        auto newLock = std::make_unique<CInstanceLock>(folder);
        if (!newLock->IsHeld()) {
            // The box names either the other instance or the reason the folder could not be
            // opened.
            const std::string why = newLock->IsInUse()
                                        ? "Another Zephyrcask is working on the folder\n" + folder
                                        : "Zephyrcask cannot open the folder:\n" +
                                              std::string(CFileError::FromErrno(newLock->Error(), folder).what());
            doc.AppMessageBox(why + "\nThe database folder was not changed.", MB_OK | MB_ICONSTOP);
            return;
        }
        // Leftovers are removed only once the lock is held, as InitInstance also does.
        RemoveLeftoverTempFiles(folder);
        try {
            // On failure, newLock is destroyed on return and the old lock stays in place;
            // WriteDataInto has already put the path back.
            WriteDataInto(doc, view, folder);
        } catch (const CDataFileError& error) {
            doc.ReportDataFileError(error);
            return;
        }
        // Replacing the pointer destroys the old folder's lock.
        lock = std::move(newLock);
    }
    // When the same folder was picked, the document takes the spelling that was just chosen.
    doc.m_strDatabaseFolder = folder;
    doc.CheckDatabaseFolder();
    try {
        // The path file is written last; when it fails, the error is shown instead of the success
        // box.
        doc.WritePathFile();
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return;
    }
    doc.AppMessageBox("Database folder path change was successful.\t\t\t\t\t\t  \n"
                      "The Zephyrcask database files will now be saved\t\t\t\t\t\t  \nto the folder specified.",
                      MB_OK);
}
