/*
 * Wraps CSystemCalls to inject faults into changing calls. Each override first asks Fails, which
 * may kill the process at a counted call. Otherwise Fails may use up a registered fault, set errno
 * and report failure; if not, the real call is made. Faults sit in a mutex-guarded list, and each
 * fires at most once. DiesAt runs work in a forked child with its own instance set to crash, and
 * the parent inspects how the child ended.
 */
#include "support/CFaultyCalls.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Paths.h"

// The returned index is the fault's position in m_faults, which Failed looks up.
int CFaultyCalls::FailOne(ESystemCall call, int error, std::string name, int skip)
{
    const std::lock_guard lock(m_mutex);
    m_faults.push_back({call, error, std::move(name), skip});
    return static_cast<int>(m_faults.size()) - 1;
}

int CFaultyCalls::Failed(int fault) const
{
    const std::lock_guard lock(m_mutex);
    // at throws std::out_of_range for an index FailOne never returned.
    return m_faults.at(static_cast<std::size_t>(fault)).nFailed;
}

void CFaultyCalls::CrashAt(long callNumber)
{
    // Resets the count so callNumber is counted from this call on.
    m_nCalls = 0;
    m_nCrashAt = callNumber;
    m_bCounting = true;
}

void CFaultyCalls::StartCounting()
{
    m_nCalls = 0;
    // A crash point of 0 is never reached, because the count is incremented before comparing and
    // so starts at 1.
    m_nCrashAt = 0;
    m_bCounting = true;
}

bool CFaultyCalls::Fails(ESystemCall call, const char* path)
{
    // Close is never counted. The kill comes before the call is made, so with CrashAt(3) the third
    // counted call never happens.
    if (call != ESystemCall::Close && m_bCounting && ++m_nCalls == m_nCrashAt.load())
        ::kill(::getpid(), SIGKILL);
    const std::lock_guard lock(m_mutex);
    for (CFault& fault : m_faults) {
        // Skips faults of another kind, faults that already fired, and named faults whose name
        // does not match the last path component; calls on descriptors pass nullptr, so named
        // faults never match them.
        if (fault.call != call || fault.nFailed > 0 ||
            (!fault.strName.empty() && (path == nullptr || LastPathComponent(path) != fault.strName)))
            continue;
        // The first matching fault with skips left uses up this call and lets it through; no later
        // fault is checked. With FailOne(Write, EIO, "", 2), two writes are made and the third
        // fails.
        if (fault.nSkip > 0) {
            --fault.nSkip;
            return false;
        }
        // nFailed becomes 1, which the check above treats as used up.
        ++fault.nFailed;
        errno = fault.nError;
        return true;
    }
    return false;
}

ssize_t CFaultyCalls::Write(int fd, const void* data, std::size_t size)
{
    return Fails(ESystemCall::Write, nullptr) ? -1 : CSystemCalls::Write(fd, data, size);
}

ssize_t CFaultyCalls::Pwrite(int fd, const void* data, std::size_t size, off_t offset)
{
    return Fails(ESystemCall::Write, nullptr) ? -1 : CSystemCalls::Pwrite(fd, data, size, offset);
}

ssize_t CFaultyCalls::CopyFileRange(int fromFd, loff_t* fromOffset, int toFd, loff_t* toOffset, std::size_t size)
{
    return Fails(ESystemCall::Write, nullptr) ? -1 : CSystemCalls::CopyFileRange(fromFd, fromOffset, toFd, toOffset, size);
}

int CFaultyCalls::Fsync(int fd)
{
    return Fails(ESystemCall::Fsync, nullptr) ? -1 : CSystemCalls::Fsync(fd);
}

int CFaultyCalls::Close(int fd)
{
    // The real descriptor is still closed so nothing stays open; errno is saved because that close
    // may overwrite it.
    if (Fails(ESystemCall::Close, nullptr)) {
        const int error = errno;
        CSystemCalls::Close(fd);
        errno = error;
        return -1;
    }
    return CSystemCalls::Close(fd);
}

int CFaultyCalls::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags)
{
    // The fault is matched against the destination name.
    const ESystemCall call = (flags & RENAME_EXCHANGE) != 0 ? ESystemCall::Exchange : ESystemCall::Rename;
    return Fails(call, to) ? -1 : CSystemCalls::RenameAt(fromDirFd, from, toDirFd, to, flags);
}

int CFaultyCalls::LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags)
{
    return Fails(ESystemCall::Link, to) ? -1 : CSystemCalls::LinkAt(fromDirFd, from, toDirFd, to, flags);
}

int CFaultyCalls::UnlinkAt(int dirFd, const char* name, int flags)
{
    return Fails(ESystemCall::Unlink, name) ? -1 : CSystemCalls::UnlinkAt(dirFd, name, flags);
}

int CFaultyCalls::MkdirAt(int dirFd, const char* name, mode_t mode)
{
    return Fails(ESystemCall::MakeFolder, name) ? -1 : CSystemCalls::MkdirAt(dirFd, name, mode);
}

int CFaultyCalls::OpenAt(int dirFd, const char* name, int flags, mode_t mode)
{
    // O_TMPFILE includes the O_DIRECTORY bit, hence the full-mask comparison. Opens that do not
    // create are neither counted nor failed.
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    if (creates && Fails(ESystemCall::Create, name))
        return -1;
    return CSystemCalls::OpenAt(dirFd, name, flags, mode);
}

int CFaultyCalls::SymlinkAt(const char* target, int dirFd, const char* name)
{
    return Fails(ESystemCall::Create, name) ? -1 : CSystemCalls::SymlinkAt(target, dirFd, name);
}

int CFaultyCalls::MknodAt(int dirFd, const char* name, mode_t mode, dev_t device)
{
    return Fails(ESystemCall::Create, name) ? -1 : CSystemCalls::MknodAt(dirFd, name, mode, device);
}

int CFaultyCalls::SetXattr(int fd, const char* entry, const char* name, const void* value, std::size_t size)
{
    // Matched against the entry the attribute is set on, not the attribute's name.
    return Fails(ESystemCall::SetAttribute, entry) ? -1 : CSystemCalls::SetXattr(fd, entry, name, value, size);
}

int CFaultyCalls::RemoveXattr(int fd, const char* entry, const char* name)
{
    return Fails(ESystemCall::SetAttribute, entry) ? -1 : CSystemCalls::RemoveXattr(fd, entry, name);
}

int CFaultyCalls::Ftruncate(int fd, off_t length)
{
    return Fails(ESystemCall::Write, nullptr) ? -1 : CSystemCalls::Ftruncate(fd, length);
}

int CFaultyCalls::Fchmod(int fd, mode_t mode)
{
    return Fails(ESystemCall::SetAttribute, nullptr) ? -1 : CSystemCalls::Fchmod(fd, mode);
}

int CFaultyCalls::FchmodAt(int dirFd, const char* name, mode_t mode)
{
    return Fails(ESystemCall::SetAttribute, name) ? -1 : CSystemCalls::FchmodAt(dirFd, name, mode);
}

int CFaultyCalls::Fchown(int fd, uid_t owner, gid_t group)
{
    return Fails(ESystemCall::SetAttribute, nullptr) ? -1 : CSystemCalls::Fchown(fd, owner, group);
}

int CFaultyCalls::FchownAt(int dirFd, const char* name, uid_t owner, gid_t group)
{
    return Fails(ESystemCall::SetAttribute, name) ? -1 : CSystemCalls::FchownAt(dirFd, name, owner, group);
}

int CFaultyCalls::Futimens(int fd, const struct timespec times[2])
{
    return Fails(ESystemCall::SetAttribute, nullptr) ? -1 : CSystemCalls::Futimens(fd, times);
}

int CFaultyCalls::UtimensAt(int dirFd, const char* name, const struct timespec times[2])
{
    return Fails(ESystemCall::SetAttribute, name) ? -1 : CSystemCalls::UtimensAt(dirFd, name, times);
}

bool CFaultyCalls::DiesAt(long callNumber, const std::function<void(CFaultyCalls& calls)>& work)
{
    // The child builds its own instance, so faults set on the caller's object do not apply. If
    // work returns, _exit(0) ends the child without running exit handlers and the result is false.
    const pid_t child = ::fork();
    if (child == 0) {
        CFaultyCalls calls;
        calls.CrashAt(callNumber);
        work(calls);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // True only when the child was ended by SIGKILL.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
