#include "platform/CSystemCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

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

int CSystemCalls::Fsync(int fd)
{
    return ::fsync(fd);
}

int CSystemCalls::Close(int fd)
{
    return ::close(fd);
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

int CSystemCalls::SymlinkAt(const char* target, int dirFd, const char* name)
{
    return ::symlinkat(target, dirFd, name);
}

int CSystemCalls::MknodAt(int dirFd, const char* name, mode_t mode, dev_t device)
{
    return ::mknodat(dirFd, name, mode, device);
}

int CSystemCalls::SetXattr(int fd, const char* path, const char* name, const void* value, std::size_t size)
{
    return fd >= 0 ? ::fsetxattr(fd, name, value, size, 0) : ::lsetxattr(path, name, value, size, 0);
}

int CSystemCalls::RemoveXattr(int fd, const char* path, const char* name)
{
    return fd >= 0 ? ::fremovexattr(fd, name) : ::lremovexattr(path, name);
}

CSystemCalls& SystemCalls()
{
    static CSystemCalls calls;
    return calls;
}
