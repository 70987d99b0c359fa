#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// The system calls whose failures a data-file save and the mirror's swap-in must survive. They are made
// through here so that a test can make exactly one of them fail (a full disk on write, a failing device
// on fsync or close, a file system that cannot swap two entries), where no real file system can be made
// to fail that one call. Each returns what the system call returns, errno set on failure.

enum class ESystemCall
{
    Write,
    Fsync,
    Close,
    Rename,  // renameat without flags
    Exchange // renameat2 with RENAME_EXCHANGE
};

ssize_t CallWrite(int fd, const void* data, std::size_t size);
int CallFsync(int fd);
int CallClose(int fd);
// renameat2: flags 0 for a plain rename.
int CallRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags);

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
