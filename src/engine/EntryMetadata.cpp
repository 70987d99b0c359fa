#include "engine/EntryMetadata.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "platform/CSystemCalls.h"

namespace {

// The step of stepNs nanoseconds a time falls in: what a drive that keeps its times in such steps holds of
// it (they cut off what they cannot keep).
std::int64_t TimeStep(const timespec& time, std::int64_t stepNs)
{
    const std::int64_t ns = static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    return ns / stepNs - (ns % stepNs < 0 ? 1 : 0);
}

} // namespace

CAttributeDifferences AttributesThatDiffer(const struct stat& copy, const struct stat& source, bool asRoot,
                                           const CDriveTraits& drive)
{
    CAttributeDifferences differ;
    differ.bOwner = asRoot && drive.bKeepsOwners && (copy.st_uid != source.st_uid || copy.st_gid != source.st_gid);
    differ.bMode = !S_ISLNK(source.st_mode) && drive.bKeepsModes && (copy.st_mode & 07777) != (source.st_mode & 07777);
    const std::int64_t step = std::max<std::int64_t>(drive.nTimeStepNs, 1);
    differ.bTime = TimeStep(copy.st_mtim, step) != TimeStep(source.st_mtim, step);
    return differ;
}

int CopyMetadata(const CEntryRef& source, const struct stat& sourceStat, const CEntryRef& copy, const struct stat& now,
                 bool asRoot, EAttributeSync attributes, const CDriveTraits& drive)
{
    CSystemCalls& calls = copy.Calls();
    const CAttributeDifferences differ = AttributesThatDiffer(now, sourceStat, asRoot, drive);
    bool ownerChanged = false;
    if (differ.bOwner) {
        ownerChanged = (copy.IsNamed() ? calls.FchownAt(copy.nDirFd, copy.pszName, sourceStat.st_uid, sourceStat.st_gid)
                                       : calls.Fchown(copy.nFd, sourceStat.st_uid, sourceStat.st_gid)) == 0;
    }
    const mode_t mode = sourceStat.st_mode & 07777;
    const bool setIdsCleared = ownerChanged && (mode & (S_ISUID | S_ISGID)) != 0;
    // A mode that could not be set is reported: the copy of a private file must not pass for one.
    int modeError = 0;
    if (!S_ISLNK(sourceStat.st_mode) && drive.bKeepsModes && (differ.bMode || setIdsCleared) &&
        (copy.IsNamed() ? calls.FchmodAt(copy.nDirFd, copy.pszName, mode) : calls.Fchmod(copy.nFd, mode)) != 0)
        modeError = errno;
    int error =
        drive.bKeepsXattrs ? CopyExtendedAttributes(source, copy, ownerChanged ? EAttributeSync::Both : attributes) : 0;
    if (error == 0)
        error = modeError;
    if (differ.bTime) {
        const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        copy.IsNamed() ? calls.UtimensAt(copy.nDirFd, copy.pszName, times) : calls.Futimens(copy.nFd, times);
    }
    return error;
}
