/*
 * Wraps each file-system-changing call so that a test can make it fail or make the process kill
 * itself. Every wrapper first asks Fails, which counts the call toward the crash point and then
 * checks the live faults; the real call is made only when Fails says no. Faults sit in one list
 * under one mutex, added and removed by CSystemCallFault's constructor and destructor. An atomic
 * flag lets calls skip the lock while the list is empty.
 */
#include "platform/SystemCalls.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/Paths.h"

namespace {

// One registered fault. nId ties it to its CSystemCallFault, an empty strName matches any call,
// nSkip counts the matching calls still to let through, and nFailed is checked so that a fault
// fails only one call.
struct CFault
{
    int nId;
    ESystemCall call;
    int nError;
    std::string strName;
    int nSkip;
    int nFailed = 0;
};

std::mutex g_faultLock;
std::vector<CFault> g_faults;
int g_nNextFaultId = 0;
// Mirrors whether g_faults is non-empty, so Fails can read it without taking the lock.
std::atomic<bool> g_bAnyFault{false};

std::atomic<bool> g_bCounting{false};
std::atomic<long> g_nChangingCalls{0};
// With counting on and g_nCrashAt at 3, the third counted call kills the process before that call
// is made.
std::atomic<long> g_nCrashAt{0}; // 0: no crash point

// Counts a changing call, and ends the process where a test asked it to die.
void CountChange()
{
    if (!g_bCounting.load(std::memory_order_relaxed))
        return;
    // The count is pre-incremented, so the first counted call is number 1 and a crash point of 1
    // stops the very first change.
    const long number = ++g_nChangingCalls;
    if (number == g_nCrashAt.load(std::memory_order_relaxed))
        ::kill(::getpid(), SIGKILL);
}

// Whether this call is to fail; then errno is set. Every changing call passes here first.
bool Fails(ESystemCall call, const char* path)
{
    // Close is not counted toward the crash point, but a fault can still make it fail below.
    if (call != ESystemCall::Close)
        CountChange();
    if (!g_bAnyFault.load(std::memory_order_relaxed))
        return false;
    const std::lock_guard lock(g_faultLock);
    for (CFault& fault : g_faults) {
        // A fault that has already failed is passed over, and a named fault never matches a
        // descriptor call, whose path is null.
        if (fault.call != call || fault.nFailed > 0 ||
            (!fault.strName.empty() && (path == nullptr || LastPathComponent(path) != fault.strName)))
            continue;
        // A matching call within the skip count goes ahead, and no later fault is checked for it:
        // with skip 2, two matching calls pass and the third fails.
        if (fault.nSkip > 0) {
            --fault.nSkip;
            return false;
        }
        // The first matching fault in list order is the one that fails the call.
        ++fault.nFailed;
        errno = fault.nError;
        return true;
    }
    return false;
}

// Callers must already hold g_faultLock.
CFault* FindFault(int id)
{
    for (CFault& fault : g_faults) {
        if (fault.nId == id)
            return &fault;
    }
    return nullptr;
}

} // namespace

ssize_t CallWrite(int fd, const void* data, std::size_t size)
{
    return Fails(ESystemCall::Write, nullptr) ? -1 : ::write(fd, data, size);
}

ssize_t CallPwrite(int fd, const void* data, std::size_t size, off_t offset)
{
    return Fails(ESystemCall::Write, nullptr) ? -1 : ::pwrite(fd, data, size, offset);
}

ssize_t CallCopyFileRange(int fromFd, loff_t* fromOffset, int toFd, loff_t* toOffset, std::size_t size)
{
    return Fails(ESystemCall::Write, nullptr) ? -1 : ::copy_file_range(fromFd, fromOffset, toFd, toOffset, size, 0);
}

int CallFsync(int fd)
{
    return Fails(ESystemCall::Fsync, nullptr) ? -1 : ::fsync(fd);
}

int CallClose(int fd)
{
    // A failed close still frees the descriptor, as the real one does.
    if (Fails(ESystemCall::Close, nullptr)) {
        // errno is saved because the real close may overwrite it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return ::close(fd);
}

int CallRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags)
{
    // Exchange and plain rename are separate kinds, so a test can fail only the swap; both are
    // matched on the destination name.
    const ESystemCall call = (flags & RENAME_EXCHANGE) != 0 ? ESystemCall::Exchange : ESystemCall::Rename;
    return Fails(call, to) ? -1 : ::renameat2(fromDirFd, from, toDirFd, to, flags);
}

int CallLinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags)
{
    return Fails(ESystemCall::Link, to) ? -1 : ::linkat(fromDirFd, from, toDirFd, to, flags);
}

int CallUnlinkAt(int dirFd, const char* name, int flags)
{
    return Fails(ESystemCall::Unlink, name) ? -1 : ::unlinkat(dirFd, name, flags);
}

int CallMkdirAt(int dirFd, const char* name, mode_t mode)
{
    return Fails(ESystemCall::MakeFolder, name) ? -1 : ::mkdirat(dirFd, name, mode);
}

int CallOpenAt(int dirFd, const char* name, int flags, mode_t mode)
{
    // An open without O_CREAT is neither counted nor able to fail.
    if ((flags & O_CREAT) != 0 && Fails(ESystemCall::Create, name))
        return -1;
    return ::openat(dirFd, name, flags, mode);
}

int CallSymlinkAt(const char* target, int dirFd, const char* name)
{
    return Fails(ESystemCall::Create, name) ? -1 : ::symlinkat(target, dirFd, name);
}

int CallMknodAt(int dirFd, const char* name, mode_t mode, dev_t device)
{
    return Fails(ESystemCall::Create, name) ? -1 : ::mknodat(dirFd, name, mode, device);
}

int CallSetXattr(int fd, const char* path, const char* name, const void* value, std::size_t size)
{
    if (Fails(ESystemCall::SetAttribute, path))
        return -1;
    // Faults match on path even when the descriptor is the one used.
    return fd >= 0 ? ::fsetxattr(fd, name, value, size, 0) : ::lsetxattr(path, name, value, size, 0);
}

int CallRemoveXattr(int fd, const char* path, const char* name)
{
    if (Fails(ESystemCall::SetAttribute, path))
        return -1;
    return fd >= 0 ? ::fremovexattr(fd, name) : ::lremovexattr(path, name);
}

CSystemCallFault::CSystemCallFault(ESystemCall call, int error, std::string name, int skip)
{
    const std::lock_guard lock(g_faultLock);
    // Ids only grow, so each live object finds only its own entry, even after others are removed.
    m_nId = g_nNextFaultId++;
    g_faults.push_back({m_nId, call, error, std::move(name), skip});
    g_bAnyFault = true;
}

CSystemCallFault::~CSystemCallFault()
{
    const std::lock_guard lock(g_faultLock);
    std::erase_if(g_faults, [this](const CFault& fault) { return fault.nId == m_nId; });
    // The flag drops only once the last fault is gone.
    g_bAnyFault = !g_faults.empty();
}

int CSystemCallFault::Failed() const
{
    const std::lock_guard lock(g_faultLock);
    const CFault* fault = FindFault(m_nId);
    return fault != nullptr ? fault->nFailed : 0;
}

void CrashAtChangingCall(long callNumber)
{
    // The counter is reset before the crash point is set and counting turned on, so no call is
    // counted against an old point.
    g_nChangingCalls = 0;
    g_nCrashAt = callNumber;
    g_bCounting = true;
}

void StartCountingChangingCalls()
{
    g_nChangingCalls = 0;
    // A crash point of 0 never equals a count, which starts at 1, so this call only counts.
    g_nCrashAt = 0;
    g_bCounting = true;
}

long ChangingCallsCounted()
{
    return g_nChangingCalls.load();
}
