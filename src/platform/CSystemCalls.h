#pragma once

#include <cstddef>
#include <sys/types.h>

// The system calls that change a file system. Whatever writes to a drive is handed them, as LevelDB's code
// is handed an Env: the program passes SystemCalls(), which makes each call and nothing more; a test
// passes its own, to make exactly one call fail (a full disk on write, a failing device on fsync or close,
// a file system that cannot swap two entries) or to stop the process dead at one of them, as a kill at
// that instant would. Each returns what the system call returns, with errno set on failure.
class CSystemCalls
{
public:
    virtual ~CSystemCalls() = default;

    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset);
    virtual ssize_t CopyFileRange(int fromFd, loff_t* fromOffset, int toFd, loff_t* toOffset, std::size_t size);
    virtual int Fsync(int fd);
    // A failed close frees the descriptor all the same.
    virtual int Close(int fd);
    // renameat2; flags 0 for a plain rename, RENAME_EXCHANGE or RENAME_NOREPLACE.
    virtual int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags);
    virtual int LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags);
    virtual int UnlinkAt(int dirFd, const char* name, int flags);
    virtual int MkdirAt(int dirFd, const char* name, mode_t mode);
    // openat; flags with O_CREAT when it makes a file.
    virtual int OpenAt(int dirFd, const char* name, int flags, mode_t mode);
    virtual int SymlinkAt(const char* target, int dirFd, const char* name);
    virtual int MknodAt(int dirFd, const char* name, mode_t mode, dev_t device);
    // fsetxattr on a descriptor, or lsetxattr on a path when fd is negative.
    virtual int SetXattr(int fd, const char* path, const char* name, const void* value, std::size_t size);
    virtual int RemoveXattr(int fd, const char* path, const char* name);
};

// The calls themselves, for everything the program writes.
CSystemCalls& SystemCalls();
