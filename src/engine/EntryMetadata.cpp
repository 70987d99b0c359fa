#include "engine/EntryMetadata.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// An entry reached by its descriptor or by its name in a folder.
struct CEntry
{
    int nFd;
    int nDirFd;
    const char* pszName;

    int Chown(uid_t uid, gid_t gid) const
    {
        return pszName != nullptr ? ::fchownat(nDirFd, pszName, uid, gid, AT_SYMLINK_NOFOLLOW)
                                  : ::fchown(nFd, uid, gid);
    }
    int Chmod(mode_t mode) const
    {
        return pszName != nullptr ? ::fchmodat(nDirFd, pszName, mode, 0) : ::fchmod(nFd, mode);
    }
    int SetTimes(const timespec times[2]) const
    {
        return pszName != nullptr ? ::utimensat(nDirFd, pszName, times, AT_SYMLINK_NOFOLLOW) : ::futimens(nFd, times);
    }
};

void CopyMetadata(const CEntry& entry, const struct stat& now, const struct stat& source, bool asRoot)
{
    bool ownerChanged = false;
    if (asRoot && (now.st_uid != source.st_uid || now.st_gid != source.st_gid))
        ownerChanged = entry.Chown(source.st_uid, source.st_gid) == 0;
    const mode_t mode = source.st_mode & 07777;
    const bool setIdsCleared = ownerChanged && (mode & (S_ISUID | S_ISGID)) != 0;
    if (!S_ISLNK(source.st_mode) && ((now.st_mode & 07777) != mode || setIdsCleared))
        entry.Chmod(mode);
    if (now.st_mtim.tv_sec != source.st_mtim.tv_sec || now.st_mtim.tv_nsec != source.st_mtim.tv_nsec) {
        const timespec times[2] = {source.st_atim, source.st_mtim};
        entry.SetTimes(times);
    }
}

} // namespace

void CopyMetadataTo(int fd, const struct stat& now, const struct stat& source, bool asRoot)
{
    CopyMetadata({fd, -1, nullptr}, now, source, asRoot);
}

void CopyMetadataAt(int dirFd, const std::string& name, const struct stat& now, const struct stat& source, bool asRoot)
{
    CopyMetadata({-1, dirFd, name.c_str()}, now, source, asRoot);
}
