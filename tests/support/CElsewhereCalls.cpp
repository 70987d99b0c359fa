/*
 * Wraps CSystemCalls so that one side of a copy looks remote. Names relative to AT_FDCWD that
 * start with kElsewhere are rewritten into the test's folder by Here. Every descriptor handed out
 * is shifted up by kFirstOurs through Ours, so no real system call accepts it. Each override maps
 * its descriptor back with Real and its name with Here, then calls the real implementation; a
 * descriptor not from this object fails with EBADF. Ours counts each opened descriptor and Close
 * uncounts it, so Open() shows descriptors left open.
 */
#include "support/CElsewhereCalls.h"

#include <cerrno>
#include <fcntl.h>

namespace {

// Far above any descriptor the process may have open.
constexpr int kFirstOurs = 1 << 24;

} // namespace

// Ours turns real descriptor 5 into 5 + kFirstOurs, and this turns it back into 5. A plain real
// descriptor such as 3 lies below kFirstOurs and is refused.
int CElsewhereCalls::Real(int fd)
{
    if (fd == AT_FDCWD)
        return fd;
    if (fd >= kFirstOurs)
        return fd - kFirstOurs;
    errno = EBADF;
    return -1;
}

int CElsewhereCalls::Ours(int realFd)
{
    // A failed open's -1 passes on with its errno and is not counted.
    if (realFd < 0)
        return realFd;
    ++m_nOpen;
    return realFd + kFirstOurs;
}

std::string CElsewhereCalls::Here(int dirFd, const char* name) const
{
    const std::string path(name);
    // Only names relative to AT_FDCWD are translated; a name relative to one of this side's folder
    // descriptors already lies inside the real folder. For example, kElsewhere + "/a/b" becomes
    // m_strRoot + "/a/b".
    if (dirFd != AT_FDCWD || path.rfind(kElsewhere, 0) != 0)
        return path;
    return m_strRoot + path.substr(std::string(kElsewhere).size());
}

int CElsewhereCalls::FstatAt(int dirFd, const char* name, struct stat* st, int flags)
{
    const int real = Real(dirFd);
    // Here receives the original dirFd, not the translated one, so that it can recognise AT_FDCWD.
    return real == -1 ? -1 : CSystemCalls::FstatAt(real, Here(dirFd, name).c_str(), st, flags);
}

int CElsewhereCalls::FstatAtMarked(int dirFd, const char* name, struct stat* st, bool* noDump)
{
    *noDump = false; // another machine's side tells no marks
    // Always looks at the entry itself, without following a link.
    return FstatAt(dirFd, name, st, AT_SYMLINK_NOFOLLOW);
}

int CElsewhereCalls::Fstat(int fd, struct stat* st)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Fstat(real, st);
}

int CElsewhereCalls::Dup(int fd)
{
    const int real = Real(fd);
    // The duplicate is a new descriptor of this side, counted, and must be closed through Close.
    return real == -1 ? -1 : Ours(CSystemCalls::Dup(real));
}

ssize_t CElsewhereCalls::Read(int fd, void* data, std::size_t size)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Read(real, data, size);
}

ssize_t CElsewhereCalls::Pread(int fd, void* data, std::size_t size, off_t offset)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Pread(real, data, size, offset);
}

off_t CElsewhereCalls::Lseek(int fd, off_t offset, int whence)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Lseek(real, offset, whence);
}

std::string CElsewhereCalls::RealPath(const char* path)
{
    // Translates the path in, then maps the result back under kElsewhere so callers never see the
    // test folder; a result outside m_strRoot is returned unchanged.
    std::string real = CSystemCalls::RealPath(Here(AT_FDCWD, path).c_str());
    if (real.rfind(m_strRoot, 0) == 0)
        real.replace(0, m_strRoot.size(), kElsewhere);
    return real;
}

ssize_t CElsewhereCalls::ReadLinkAt(int dirFd, const char* name, char* target, std::size_t size)
{
    const int real = Real(dirFd);
    return real == -1 ? -1 : CSystemCalls::ReadLinkAt(real, Here(dirFd, name).c_str(), target, size);
}

int CElsewhereCalls::ReadNamesOn(int folderFd, std::size_t wanted, const std::function<void(const char*)>& visit,
                                 bool* ended)
{
    const int real = Real(folderFd);
    // This call reports failure as an error number, so the EBADF that Real set is returned rather
    // than -1.
    return real == -1 ? errno : CSystemCalls::ReadNamesOn(real, wanted, visit, ended);
}

ssize_t CElsewhereCalls::GetXattr(int fd, const char* entry, const char* name, void* value, std::size_t size)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::GetXattr(real, entry, name, value, size);
}

ssize_t CElsewhereCalls::ListXattr(int fd, const char* entry, char* names, std::size_t size)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::ListXattr(real, entry, names, size);
}

ssize_t CElsewhereCalls::Write(int fd, const void* data, std::size_t size)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Write(real, data, size);
}

ssize_t CElsewhereCalls::Pwrite(int fd, const void* data, std::size_t size, off_t offset)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Pwrite(real, data, size, offset);
}

ssize_t CElsewhereCalls::CopyFileRange(int fromFd, loff_t* fromOffset, int toFd, loff_t* toOffset, std::size_t size)
{
    const int realFrom = Real(fromFd);
    const int realTo = Real(toFd);
    // Here a foreign descriptor gets EXDEV rather than Real's EBADF, so the caller falls back to
    // moving the bytes itself.
    if (realFrom == -1 || realTo == -1) {
        errno = EXDEV; // from another side: the bytes go through the caller
        return -1;
    }
    return CSystemCalls::CopyFileRange(realFrom, fromOffset, realTo, toOffset, size);
}

int CElsewhereCalls::Ftruncate(int fd, off_t length)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Ftruncate(real, length);
}

int CElsewhereCalls::Fsync(int fd)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Fsync(real);
}

int CElsewhereCalls::Close(int fd)
{
    const int real = Real(fd);
    if (real == -1)
        return -1;
    // The count drops before the real close, whatever that close returns.
    --m_nOpen;
    return CSystemCalls::Close(real);
}

int CElsewhereCalls::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags)
{
    const int realFrom = Real(fromDirFd);
    const int realTo = Real(toDirFd);
    // Both folders must be this side's descriptors or AT_FDCWD; otherwise errno holds Real's
    // EBADF.
    if (realFrom == -1 || realTo == -1)
        return -1;
    return CSystemCalls::RenameAt(realFrom, Here(fromDirFd, from).c_str(), realTo, Here(toDirFd, to).c_str(), flags);
}

int CElsewhereCalls::LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags)
{
    const int realFrom = Real(fromDirFd);
    const int realTo = Real(toDirFd);
    if (realFrom == -1 || realTo == -1)
        return -1;
    return CSystemCalls::LinkAt(realFrom, Here(fromDirFd, from).c_str(), realTo, Here(toDirFd, to).c_str(), flags);
}

int CElsewhereCalls::UnlinkAt(int dirFd, const char* name, int flags)
{
    const int real = Real(dirFd);
    return real == -1 ? -1 : CSystemCalls::UnlinkAt(real, Here(dirFd, name).c_str(), flags);
}

int CElsewhereCalls::MkdirAt(int dirFd, const char* name, mode_t mode)
{
    const int real = Real(dirFd);
    return real == -1 ? -1 : CSystemCalls::MkdirAt(real, Here(dirFd, name).c_str(), mode);
}

int CElsewhereCalls::OpenAt(int dirFd, const char* name, int flags, mode_t mode)
{
    const int real = Real(dirFd);
    // The new descriptor is shifted and counted like Dup's.
    return real == -1 ? -1 : Ours(CSystemCalls::OpenAt(real, Here(dirFd, name).c_str(), flags, mode));
}

// The parameters are ignored; the call always fails with EOPNOTSUPP, so callers must make files
// under a name.
int CElsewhereCalls::OpenUnnamedAt(int, mode_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

int CElsewhereCalls::SymlinkAt(const char* target, int dirFd, const char* name)
{
    const int real = Real(dirFd);
    // The link's target is stored exactly as given; only the link's own name is translated.
    return real == -1 ? -1 : CSystemCalls::SymlinkAt(target, real, Here(dirFd, name).c_str());
}

int CElsewhereCalls::MknodAt(int dirFd, const char* name, mode_t mode, dev_t device)
{
    const int real = Real(dirFd);
    return real == -1 ? -1 : CSystemCalls::MknodAt(real, Here(dirFd, name).c_str(), mode, device);
}

int CElsewhereCalls::SetXattr(int fd, const char* entry, const char* name, const void* value, std::size_t size)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::SetXattr(real, entry, name, value, size);
}

int CElsewhereCalls::RemoveXattr(int fd, const char* entry, const char* name)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::RemoveXattr(real, entry, name);
}

int CElsewhereCalls::Fchmod(int fd, mode_t mode)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Fchmod(real, mode);
}

int CElsewhereCalls::FchmodAt(int dirFd, const char* name, mode_t mode)
{
    const int real = Real(dirFd);
    return real == -1 ? -1 : CSystemCalls::FchmodAt(real, Here(dirFd, name).c_str(), mode);
}

int CElsewhereCalls::Fchown(int fd, uid_t owner, gid_t group)
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Fchown(real, owner, group);
}

int CElsewhereCalls::FchownAt(int dirFd, const char* name, uid_t owner, gid_t group)
{
    const int real = Real(dirFd);
    return real == -1 ? -1 : CSystemCalls::FchownAt(real, Here(dirFd, name).c_str(), owner, group);
}

int CElsewhereCalls::Futimens(int fd, const struct timespec times[2])
{
    const int real = Real(fd);
    return real == -1 ? -1 : CSystemCalls::Futimens(real, times);
}

int CElsewhereCalls::UtimensAt(int dirFd, const char* name, const struct timespec times[2])
{
    const int real = Real(dirFd);
    return real == -1 ? -1 : CSystemCalls::UtimensAt(real, Here(dirFd, name).c_str(), times);
}
