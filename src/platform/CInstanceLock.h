#pragma once

#include <cerrno>
#include <string>

// Keeps other Zephyrcask instances (windows or command-line runs) off a database folder while this one
// works on it: an advisory lock on the folder itself, released when the object goes or the process ends.
class CInstanceLock
{
public:
    explicit CInstanceLock(const std::string& folder);
    ~CInstanceLock();

    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    bool IsHeld() const { return m_fd >= 0; }
    // Another instance holds the lock. Otherwise, when the lock is not held, the folder could not be
    // opened, and Error() says why.
    bool IsInUse() const { return m_nError == EWOULDBLOCK; }
    int Error() const { return m_nError; }

private:
    int m_fd = -1;
    int m_nError = 0;
};
