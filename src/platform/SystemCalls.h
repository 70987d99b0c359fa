#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// The system calls that change a file system, made through here for two kinds of tests: one that makes
// exactly one of them fail (a full disk on write, a failing device on fsync or close, a file system that
// cannot swap two entries), where no real file system can be made to fail that one call; and one that
// stops the process dead at its N-th changing call, to check what a kill at that instant leaves behind.
// Each returns what the system call returns, errno set on failure. With no fault and no crash point set,
// a call costs one relaxed atomic load more than the system call itself.

enum class ESystemCall
{
    Write,
    Fsync,
    Close,
    Rename,   // renameat2 without RENAME_EXCHANGE
    Exchange, // renameat2 with RENAME_EXCHANGE
    Link,
    Unlink,
    MakeFolder,
    Create, // openat with O_CREAT, symlinkat, mknodat
    SetAttribute
};

ssize_t CallWrite(int fd, const void* data, std::size_t size);
ssize_t CallPwrite(int fd, const void* data, std::size_t size, off_t offset);
ssize_t CallCopyFileRange(int fromFd, loff_t* fromOffset, int toFd, loff_t* toOffset, std::size_t size);
int CallFsync(int fd);
int CallClose(int fd);
// renameat2: flags 0 for a plain rename.
int CallRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags);
int CallLinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags);
int CallUnlinkAt(int dirFd, const char* name, int flags);
int CallMkdirAt(int dirFd, const char* name, mode_t mode);
// openat; counted as a change only when flags hold O_CREAT.
int CallOpenAt(int dirFd, const char* name, int flags, mode_t mode = 0);
int CallSymlinkAt(const char* target, int dirFd, const char* name);
int CallMknodAt(int dirFd, const char* name, mode_t mode, dev_t device);
// fsetxattr on a descriptor, or lsetxattr on a path when fd is negative.
int CallSetXattr(int fd, const char* path, const char* name, const void* value, std::size_t size);
int CallRemoveXattr(int fd, const char* path, const char* name);

// For tests: while it lives, one call of a kind fails with error instead of being made: the first whose
// last path component is name (any call when name is empty; a call on a descriptor has none) after skip
// such calls have been made. Several may live at once.
class CSystemCallFault
{
public:
    CSystemCallFault(ESystemCall call, int error, std::string name = {}, int skip = 0);
    ~CSystemCallFault();
    CSystemCallFault(const CSystemCallFault&) = delete;
    CSystemCallFault& operator=(const CSystemCallFault&) = delete;

    // How many calls it made fail.
    int Failed() const;

private:
    int m_nId;
};

// For tests, in a child process made to die: the process kills itself (SIGKILL) instead of making its
// callNumber-th changing call from now on, as a power cut or a kill at that instant would leave it.
void CrashAtChangingCall(long callNumber);
// How many changing calls were made since the count was last started; StartCountingChangingCalls
// starts it (a test counts a whole run first, then stops a copy of it at every step).
void StartCountingChangingCalls();
long ChangingCallsCounted();
