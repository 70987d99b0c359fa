#include "engine/EntryMetadata.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/CSystemCalls.h"

int CopyMetadata(const CEntryRef& source, const struct stat& sourceStat, const CEntryRef& copy, const struct stat& now,
                 bool asRoot, EAttributeSync attributes, const CDriveTraits& drive)
{
    CSystemCalls& calls = copy.Calls();
    bool ownerChanged = false;
    if (asRoot && drive.bKeepsOwners && (now.st_uid != sourceStat.st_uid || now.st_gid != sourceStat.st_gid)) {
        ownerChanged = (copy.IsNamed() ? calls.FchownAt(copy.nDirFd, copy.pszName, sourceStat.st_uid, sourceStat.st_gid)
                                       : calls.Fchown(copy.nFd, sourceStat.st_uid, sourceStat.st_gid)) == 0;
    }
    const mode_t mode = sourceStat.st_mode & 07777;
    const bool setIdsCleared = ownerChanged && (mode & (S_ISUID | S_ISGID)) != 0;
    // A mode that could not be set is reported: the copy of a private file must not pass for one.
    int modeError = 0;
    if (!S_ISLNK(sourceStat.st_mode) && drive.bKeepsModes && ((now.st_mode & 07777) != mode || setIdsCleared) &&
        (copy.IsNamed() ? calls.FchmodAt(copy.nDirFd, copy.pszName, mode) : calls.Fchmod(copy.nFd, mode)) != 0)
        modeError = errno;
    int error =
        drive.bKeepsXattrs ? CopyExtendedAttributes(source, copy, ownerChanged ? EAttributeSync::Both : attributes) : 0;
    if (error == 0)
        error = modeError;
    if (now.st_mtim.tv_sec != sourceStat.st_mtim.tv_sec || now.st_mtim.tv_nsec != sourceStat.st_mtim.tv_nsec) {
        const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        copy.IsNamed() ? calls.UtimensAt(copy.nDirFd, copy.pszName, times) : calls.Futimens(copy.nFd, times);
    }
    return error;
}
