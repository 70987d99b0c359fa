/*
 * Checks the database folder's lock in order: held by another instance, then not taken at all,
 * with its errno reported as a data file error for the folder. Only once the lock is held are the
 * temporary files left by a killed save removed.
 */
#include "cli/FolderLock.h"

#include <ostream>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "platform/CInstanceLock.h"
#include "store/CDataFileError.h"
#include "store/DatabaseFolderFiles.h"

int RefuseUnlessHeld(const CInstanceLock& lock, CCliDatabase& data, std::ostream& err)
{
    CZephyrcaskDoc& doc = data.Doc();
    if (lock.IsInUse()) {
        err << "zephyrcask-cli: " << doc.m_strDatabaseFolder
            << " is in use by another Zephyrcask; nothing was changed\n";
        return kExitInUse;
    }
    if (!lock.IsHeld()) {
        doc.ReportDataFileError(CFileError::FromErrno(lock.Error(), doc.m_strDatabaseFolder));
        return kExitDataFileError;
    }
    RemoveLeftoverTempFiles(doc.m_strDatabaseFolder);
    return kExitOk;
}
