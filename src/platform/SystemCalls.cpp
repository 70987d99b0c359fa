#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <vector>
#include <unistd.h>

#include "platform/Paths.h"

namespace {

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

// Whether this call is to fail; then errno is set.
bool Fails(ESystemCall call, const char* path)
{
    const std::lock_guard lock(g_faultLock);
    for (CFault& fault : g_faults) {
        if (fault.call != call || fault.nFailed > 0 ||
            (!fault.strName.empty() && (path == nullptr || LastPathComponent(path) != fault.strName)))
            continue;
        if (fault.nSkip > 0) {
            --fault.nSkip;
            return false;
        }
        ++fault.nFailed;
        errno = fault.nError;
        return true;
    }
    return false;
}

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

int CallFsync(int fd)
{
    return Fails(ESystemCall::Fsync, nullptr) ? -1 : ::fsync(fd);
}

int CallClose(int fd)
{
    // A failed close still frees the descriptor, as the real one does.
    if (Fails(ESystemCall::Close, nullptr)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return ::close(fd);
}

int CallRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags)
{
    const ESystemCall call = (flags & RENAME_EXCHANGE) != 0 ? ESystemCall::Exchange : ESystemCall::Rename;
    return Fails(call, to) ? -1 : ::renameat2(fromDirFd, from, toDirFd, to, flags);
}

CSystemCallFault::CSystemCallFault(ESystemCall call, int error, std::string name, int skip)
{
    const std::lock_guard lock(g_faultLock);
    m_nId = g_nNextFaultId++;
    g_faults.push_back({m_nId, call, error, std::move(name), skip});
}

CSystemCallFault::~CSystemCallFault()
{
    const std::lock_guard lock(g_faultLock);
    std::erase_if(g_faults, [this](const CFault& fault) { return fault.nId == m_nId; });
}

int CSystemCallFault::Failed() const
{
    const std::lock_guard lock(g_faultLock);
    const CFault* fault = FindFault(m_nId);
    return fault != nullptr ? fault->nFailed : 0;
}
