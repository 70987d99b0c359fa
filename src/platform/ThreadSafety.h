#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// What threads share, said in the code where Clang's -Wthread-safety checks it: a member GUARDED_BY a
// mutex is touched only with that mutex held, a function that REQUIRES one is called only with it held.
// Other compilers see nothing.
#if defined(__clang__)
#define ZC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZC_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) ZC_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY ZC_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) ZC_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) ZC_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) ZC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) ZC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) ZC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) ZC_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS ZC_THREAD_ANNOTATION(no_thread_safety_analysis)

// std::mutex with the annotations the analysis needs; the standard library's own carries none.
class CAPABILITY("mutex") CMutex
{
public:
    void Lock() ACQUIRE() { m_mutex.lock(); }
    void Unlock() RELEASE() { m_mutex.unlock(); }

private:
    friend class CMutexLock;
    std::mutex m_mutex;
};

// Holds a CMutex for its scope; a condition variable may wait on it.
class SCOPED_CAPABILITY CMutexLock
{
public:
    explicit CMutexLock(CMutex& mutex) ACQUIRE(mutex) : m_lock(mutex.m_mutex) {}
    ~CMutexLock() RELEASE() = default;
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    // Waits once, the mutex released meanwhile and held again on return. Callers loop on their condition
    // themselves: in the loop the analysis sees the mutex held, which it cannot see inside a predicate.
    void Wait(std::condition_variable& condition) { condition.wait(m_lock); }
    // The same, waking at deadline at the latest.
    void WaitUntil(std::condition_variable& condition, std::chrono::steady_clock::time_point deadline)
    {
        condition.wait_until(m_lock, deadline);
    }

private:
    std::unique_lock<std::mutex> m_lock;
};
