#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CSystemCalls.h"

// The kinds of changing calls a test can make fail.
enum class ESystemCall
{
    Write, // write, pwrite, copy_file_range, ftruncate
    Fsync,
    Close,
    Rename,   // renameat2 without RENAME_EXCHANGE
    Exchange, // renameat2 with RENAME_EXCHANGE
    Link,
    Unlink,
    MakeFolder,
    Create, // openat with O_CREAT or O_TMPFILE, symlinkat, mknodat
    SetAttribute // extended attributes, mode, owner, times
};

// System calls for a test, handed to what it runs in place of the real ones: exactly one call of a kind
// fails, where no real file system can be made to fail that one call; or the process dies at its N-th
// changing call, to check what a kill at that instant leaves behind. Every other call is made.
class CFaultyCalls final : public CSystemCalls
{
public:
    // One call of a kind fails with error instead of being made: the first whose last path component is
    // name (any call when name is empty; a call on a descriptor has none) after skip such calls were
    // made. Several may be set. Returns what Failed asks about.
    int FailOne(ESystemCall call, int error, std::string name = {}, int skip = 0);
    // How many calls the fault made fail.
    int Failed(int fault) const;

    // In a child process made to die: the process kills itself (SIGKILL) instead of making its
    // callNumber-th changing call from now on, as a power cut or a kill at that instant would leave it.
    void CrashAt(long callNumber);
    // Runs work in a child process, handed calls that die at their callNumber-th changing call, and waits
    // for it; whether it died there (rather than ending first).
    static bool DiesAt(long callNumber, const std::function<void(CFaultyCalls& calls)>& work);
    // Counts the changing calls from now on (a test counts a whole run first, then stops a copy of it at
    // every step).
    void StartCounting();
    long Counted() const { return m_nCalls.load(); }

    ssize_t Write(int fd, const void* data, std::size_t size) override;
    ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset) override;
    ssize_t CopyFileRange(int fromFd, loff_t* fromOffset, int toFd, loff_t* toOffset, std::size_t size) override;
    int Fsync(int fd) override;
    int Close(int fd) override;
    int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) override;
    int LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags) override;
    int UnlinkAt(int dirFd, const char* name, int flags) override;
    int MkdirAt(int dirFd, const char* name, mode_t mode) override;
    int OpenAt(int dirFd, const char* name, int flags, mode_t mode) override;
    int SymlinkAt(const char* target, int dirFd, const char* name) override;
    int MknodAt(int dirFd, const char* name, mode_t mode, dev_t device) override;
    int SetXattr(int fd, const char* entry, const char* name, const void* value, std::size_t size) override;
    int RemoveXattr(int fd, const char* entry, const char* name) override;
    int Ftruncate(int fd, off_t length) override;
    int Fchmod(int fd, mode_t mode) override;
    int FchmodAt(int dirFd, const char* name, mode_t mode) override;
    int Fchown(int fd, uid_t owner, gid_t group) override;
    int FchownAt(int dirFd, const char* name, uid_t owner, gid_t group) override;
    int Futimens(int fd, const struct timespec times[2]) override;
    int UtimensAt(int dirFd, const char* name, const struct timespec times[2]) override;

private:
    struct CFault
    {
        ESystemCall call;
        int nError;
        std::string strName;
        int nSkip;
        int nFailed = 0;
    };

    // Whether this call is to fail; then errno is set. Every changing call passes here first.
    bool Fails(ESystemCall call, const char* path);

    mutable std::mutex m_mutex; // over m_faults, for calls from a run's threads
    std::vector<CFault> m_faults;
    std::atomic<bool> m_bCounting{false};
    std::atomic<long> m_nCalls{0};
    std::atomic<long> m_nCrashAt{0}; // 0: no crash point
};
