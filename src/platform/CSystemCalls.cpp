/*
 * Implements the local drive's calls as thin wrappers that pass their arguments straight to the
 * system and leave errno as the system sets it. A few do more: FstatAtMarked converts a statx
 * result into a struct stat, ReadNamesOn reads folder entries with raw getdents64, the by-name
 * xattr calls reach entries through /proc/self/fd paths, and FsyncAndClose reports the first of
 * two failures.
 */
#include "platform/CSystemCalls.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>


int CSystemCalls::FstatAt(int dirFd, const char* name, struct stat* st, int flags)
{
    return ::fstatat(dirFd, name, st, flags);
}

int CSystemCalls::FstatAtMarked(int dirFd, const char* name, struct stat* st, bool* noDump)
{
    struct statx found = {};
    // AT_NO_AUTOMOUNT keeps the call from mounting an automount point it lands on; only the basic
    // fields are asked for.
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &found) != 0)
        return -1;
    *st = {};
    st->st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
    st->st_ino = found.stx_ino;
    st->st_mode = found.stx_mode;
    st->st_nlink = found.stx_nlink;
    st->st_uid = found.stx_uid;
    st->st_gid = found.stx_gid;
    st->st_rdev = makedev(found.stx_rdev_major, found.stx_rdev_minor);
    st->st_size = static_cast<off_t>(found.stx_size);
    st->st_blksize = static_cast<blksize_t>(found.stx_blksize);
    st->st_blocks = static_cast<blkcnt_t>(found.stx_blocks);
    st->st_atim = {found.stx_atime.tv_sec, found.stx_atime.tv_nsec};
    st->st_mtim = {found.stx_mtime.tv_sec, found.stx_mtime.tv_nsec};
    st->st_ctim = {found.stx_ctime.tv_sec, found.stx_ctime.tv_nsec};
    *noDump = (found.stx_attributes_mask & found.stx_attributes & STATX_ATTR_NODUMP) != 0;
    return 0;
}

int CSystemCalls::Fstat(int fd, struct stat* st)
{
    return ::fstat(fd, st);
}

int CSystemCalls::Dup(int fd)
{
    // A lowest number of 0 takes the lowest free descriptor and sets close-on-exec in the same
    // call, so a child started in between never inherits it.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

ssize_t CSystemCalls::Read(int fd, void* data, std::size_t size)
{
    return ::read(fd, data, size);
}

ssize_t CSystemCalls::Pread(int fd, void* data, std::size_t size, off_t offset)
{
    return ::pread(fd, data, size, offset);
}

off_t CSystemCalls::Lseek(int fd, off_t offset, int whence)
{
    return ::lseek(fd, offset, whence);
}

std::string CSystemCalls::RealPath(const char* path)
{
    char resolved[PATH_MAX];
    // realpath writes into the PATH_MAX buffer; on failure it returns null with errno set, which
    // comes back here as the empty string.
    return ::realpath(path, resolved) == nullptr ? std::string() : std::string(resolved);
}

ssize_t CSystemCalls::ReadLinkAt(int dirFd, const char* name, char* target, std::size_t size)
{
    return ::readlinkat(dirFd, name, target, size);
}

int CSystemCalls::ForEachName(int folderFd, const std::function<void(const char*)>& visit)
{
    // The descriptor may have been read before (a listing to look an entry up): it starts again. A side
    // without positions in a folder lists it whole anyway.
    Lseek(folderFd, 0, SEEK_SET);
    // ended is not reported: with SIZE_MAX wanted, the loop stops only at the folder's end or on
    // an error.
    bool ended = false;
    return ReadNamesOn(folderFd, SIZE_MAX, visit, &ended);
}

int CSystemCalls::ReadNamesOn(int folderFd, std::size_t wanted, const std::function<void(const char*)>& visit,
                              bool* ended)
{
    // getdents64 straight on the descriptor, without the duplicate descriptor and the extra calls that a
    // DIR stream costs per folder. Each call's entries are all handed on, so the next read starts where
    // this one stopped.
    struct CDirent64
    {
        // Mirrors the kernel's linux_dirent64 layout: the name is NUL-terminated within the
        // record, and nLength is the record's full size, padding included.
        std::uint64_t nInode;
        std::int64_t nOffset;
        unsigned short nLength;
        unsigned char nType;
        char szName[1];
    };
    // 32 KiB on the stack per call; one getdents64 fills it with as many whole records as fit.
    alignas(CDirent64) char buffer[32 * 1024];
    *ended = false;
    // wanted is checked only between reads, so every record of one read is handed on and the
    // descriptor's position stays right: with wanted 10 and 200 entries in the first read, all 200
    // are handed on.
    for (std::size_t handed = 0; handed < wanted;) {
        const long got = ::syscall(SYS_getdents64, folderFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the folder has no more entries; a negative result is an error, returned as
        // errno with *ended left false.
        if (got <= 0) {
            *ended = got == 0;
            return got < 0 ? errno : 0;
        }
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const CDirent64*>(buffer + offset);
            // The kernel lists . and .. like any other entry; they are dropped here and not
            // counted toward wanted.
            if (::strcmp(entry->szName, ".") != 0 && ::strcmp(entry->szName, "..") != 0) {
                visit(entry->szName);
                ++handed;
            }
            // Records vary in length; nLength steps to the next one.
            offset += entry->nLength;
        }
    }
    return 0;
}

namespace {

// A path that reaches the entry name in dirFd through the descriptor, so that the folder's own path, which
// may be longer than the kernel takes, is not needed. The l*xattr calls do not follow a link there.
std::string EntryPathAt(int dirFd, const char* name)
{
    // With dirFd 5 and name a, this gives /proc/self/fd/5/a.
    return "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
}

// listxattrat (Linux 6.13) reads the names through the folder's descriptor with no path through /proc, at a
// third of the cost. Its number is the same on every architecture that shares the common table; older
// kernels answer ENOSYS, and the path is taken from then on.
#if defined(__NR_listxattrat)
#define ZC_SYS_LISTXATTRAT __NR_listxattrat
#elif defined(__x86_64__) || defined(__aarch64__)
// Taken only when the system headers do not define the number themselves; on other architectures
// ZC_SYS_LISTXATTRAT stays undefined and ListXattr always goes through the path.
#define ZC_SYS_LISTXATTRAT 465
#endif

} // namespace

std::string CSystemCalls::EntryPath(int dirFd, const std::string& name)
{
    return EntryPathAt(dirFd, name.c_str());
}

ssize_t CSystemCalls::GetXattr(int fd, const char* entry, const char* name, void* value, std::size_t size)
{
    // A null entry means fd itself; otherwise the l variant, used on the /proc path, reads the
    // named entry without following a link.
    return entry == nullptr ? ::fgetxattr(fd, name, value, size)
                            : ::lgetxattr(EntryPathAt(fd, entry).c_str(), name, value, size);
}

ssize_t CSystemCalls::ListXattr(int fd, const char* entry, char* names, std::size_t size)
{
    if (entry == nullptr)
        return ::flistxattr(fd, names, size);
#ifdef ZC_SYS_LISTXATTRAT
    // Shared by every thread and instance: once the kernel answers ENOSYS, the syscall is not
    // tried again for the life of the process. A thread that misses the flag makes only one more
    // call that fails with ENOSYS.
    static std::atomic<bool> noListXattrAt{false};
    if (!noListXattrAt.load(std::memory_order_relaxed)) {
        const auto length = static_cast<ssize_t>(::syscall(ZC_SYS_LISTXATTRAT, fd, entry, AT_SYMLINK_NOFOLLOW, names, size));
        // Any result other than ENOSYS, failures included, is the answer; only a missing call
        // falls back to the path.
        if (length >= 0 || errno != ENOSYS)
            return length;
        noListXattrAt = true;
    }
#endif
    return ::llistxattr(EntryPathAt(fd, entry).c_str(), names, size);
}

ssize_t CSystemCalls::Write(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

ssize_t CSystemCalls::Pwrite(int fd, const void* data, std::size_t size, off_t offset)
{
    return ::pwrite(fd, data, size, offset);
}

ssize_t CSystemCalls::CopyFileRange(int fromFd, loff_t* fromOffset, int toFd, loff_t* toOffset, std::size_t size)
{
    return ::copy_file_range(fromFd, fromOffset, toFd, toOffset, size, 0);
}

int CSystemCalls::Ftruncate(int fd, off_t length)
{
    return ::ftruncate(fd, length);
}

int CSystemCalls::Fsync(int fd)
{
    return ::fsync(fd);
}

int CSystemCalls::Close(int fd)
{
    return ::close(fd);
}

int CSystemCalls::FsyncAndClose(int fd)
{
    // Each errno is captured at once, because Close would overwrite the one Fsync left; Close runs
    // even after a failed Fsync.
    const int synced = Fsync(fd) == 0 ? 0 : errno;
    const int closed = Close(fd) == 0 ? 0 : errno;
    if (synced == 0 && closed == 0)
        return 0;
    // If fsync failed with EIO and close failed with EBADF, errno is EIO: the sync's failure wins.
    errno = synced != 0 ? synced : closed;
    return -1;
}

int CSystemCalls::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags)
{
    return ::renameat2(fromDirFd, from, toDirFd, to, flags);
}

int CSystemCalls::LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags)
{
    return ::linkat(fromDirFd, from, toDirFd, to, flags);
}

int CSystemCalls::UnlinkAt(int dirFd, const char* name, int flags)
{
    return ::unlinkat(dirFd, name, flags);
}

int CSystemCalls::MkdirAt(int dirFd, const char* name, mode_t mode)
{
    return ::mkdirat(dirFd, name, mode);
}

int CSystemCalls::OpenAt(int dirFd, const char* name, int flags, mode_t mode)
{
    return ::openat(dirFd, name, flags, mode);
}

int CSystemCalls::OpenUnnamedAt(int dirFd, mode_t mode)
{
    // O_TMPFILE needs write access, hence O_WRONLY; "." names the folder dirFd itself.
    return OpenAt(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int CSystemCalls::GiveNameAt(int fd, int dirFd, const char* name)
{
    // Linking a file without a name takes its path in /proc; AT_EMPTY_PATH would need a privilege.
    const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
    // AT_SYMLINK_FOLLOW makes linkat follow the /proc link to the open file instead of linking the
    // link itself.
    return LinkAt(AT_FDCWD, unnamed.c_str(), dirFd, name, AT_SYMLINK_FOLLOW);
}

int CSystemCalls::SymlinkAt(const char* target, int dirFd, const char* name)
{
    return ::symlinkat(target, dirFd, name);
}

int CSystemCalls::MknodAt(int dirFd, const char* name, mode_t mode, dev_t device)
{
    return ::mknodat(dirFd, name, mode, device);
}

int CSystemCalls::SetXattr(int fd, const char* entry, const char* name, const void* value, std::size_t size)
{
    return entry == nullptr ? ::fsetxattr(fd, name, value, size, 0)
                            : ::lsetxattr(EntryPathAt(fd, entry).c_str(), name, value, size, 0);
}

int CSystemCalls::RemoveXattr(int fd, const char* entry, const char* name)
{
    return entry == nullptr ? ::fremovexattr(fd, name) : ::lremovexattr(EntryPathAt(fd, entry).c_str(), name);
}

int CSystemCalls::Fchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int CSystemCalls::FchmodAt(int dirFd, const char* name, mode_t mode)
{
    return ::fchmodat(dirFd, name, mode, 0);
}

int CSystemCalls::Fchown(int fd, uid_t owner, gid_t group)
{
    return ::fchown(fd, owner, group);
}

int CSystemCalls::FchownAt(int dirFd, const char* name, uid_t owner, gid_t group)
{
    // AT_SYMLINK_NOFOLLOW changes a symbolic link's own owner rather than its target's.
    return ::fchownat(dirFd, name, owner, group, AT_SYMLINK_NOFOLLOW);
}

int CSystemCalls::Futimens(int fd, const struct timespec times[2])
{
    return ::futimens(fd, times);
}

int CSystemCalls::UtimensAt(int dirFd, const char* name, const struct timespec times[2])
{
    return ::utimensat(dirFd, name, times, AT_SYMLINK_NOFOLLOW);
}

CSystemCalls& SystemCalls()
{
    // A function-local static is built on first use, exactly once even when threads race, and
    // lives until exit; every caller shares it, including a CFd made without calls.
    static CSystemCalls calls;
    return calls;
}
