#pragma once

#include <cerrno>

#include "platform/CSystemCalls.h"

// Owns a file descriptor and closes it when it goes out of scope, through the calls of the side that gave
// it out (the local drive's unless told).
class CFd
{
public:
    CFd() = default;
    explicit CFd(int fd) : m_fd(fd) {}
    CFd(int fd, CSystemCalls& calls) : m_fd(fd), m_pCalls(&calls) {}
    ~CFd() { Reset(); }
    CFd(CFd&& other) noexcept : m_fd(other.m_fd), m_pCalls(other.m_pCalls) { other.m_fd = -1; }
    CFd& operator=(CFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = other.m_fd;
            m_pCalls = other.m_pCalls;
            other.m_fd = -1;
        }
        return *this;
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes what it holds, and holds fd instead, of the same side.
    void Reset(int fd = -1)
    {
        if (m_fd >= 0) {
            const int error = errno; // a close on the way out must not hide why the caller failed
            m_pCalls->Close(m_fd);
            errno = error;
        }
        m_fd = fd;
    }
    // The same with a descriptor of the side calls.
    void Reset(int fd, CSystemCalls& calls)
    {
        Reset(fd);
        m_pCalls = &calls;
    }
    // Gives the descriptor up without closing it.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now and returns 0 or the error a late write may have left.
    int Close(CSystemCalls& calls)
    {
        const int result = calls.Close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }
    // Flushes what was written to the drive, then closes; 0 or the first error.
    int FlushAndClose(CSystemCalls& calls)
    {
        const int result = calls.FsyncAndClose(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd = -1;
    CSystemCalls* m_pCalls = &SystemCalls();
};
