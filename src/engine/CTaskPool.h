#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "platform/ThreadSafety.h"

// The threads of one run, shared by its walkers and its copiers. A walker hands part of its walk to a
// thread that waits for work, so that the folders of a tree are read on every core; the files of a
// folder are copied on another thread while the walk goes on. Tasks come in groups, and whoever waits
// for a group runs that group's queued tasks itself meanwhile, so a wait never waits on a task that no
// thread will take.
class CTaskPool
{
public:
    // The tasks of one kind, counted until they are done.
    class CGroup
    {
    private:
        friend class CTaskPool;
        std::size_t nUnfinished = 0; // queued or running; under the pool's lock
    };

    // Three threads beside the caller, even on fewer cores: a walk waits on the disk for the entries it
    // looks at, most of all with a cold cache, and another thread's work overlaps that wait. More where
    // each call waits on a network instead (waitsOnNetwork).
    // With sharing off, every task runs at once on the thread that submits it (for tests and plans).
    explicit CTaskPool(bool share = true, bool waitsOnNetwork = false);
    // Runs what is still queued, then ends the threads.
    ~CTaskPool();
    CTaskPool(const CTaskPool&) = delete;
    CTaskPool& operator=(const CTaskPool&) = delete;

    // The threads that may work at once, the caller counted.
    std::size_t Threads() const { return m_threads.size() + 1; }
    // Whether a thread waits with nothing queued for it; cheap enough to ask at every entry.
    bool WantsWork() const
    {
        return m_nIdle.load(std::memory_order_relaxed) > m_nQueued.load(std::memory_order_relaxed);
    }
    void Submit(CGroup& group, std::function<void()> task) EXCLUDES(m_mutex);
    // Returns once no more than limit tasks of the group are unfinished, running its queued ones meanwhile.
    void WaitFor(CGroup& group, std::size_t limit) EXCLUDES(m_mutex);

private:
    void Serve() EXCLUDES(m_mutex);
    // Runs the first queued task of group (of any group when null), the lock released meanwhile; false
    // when there is none.
    bool RunQueued(const CGroup* group) REQUIRES(m_mutex);

    struct CTask
    {
        CGroup* pGroup;
        std::function<void()> run;
    };

    CMutex m_mutex;
    std::condition_variable m_queuedOne;
    std::condition_variable m_finishedOne;
    std::deque<CTask> m_queue GUARDED_BY(m_mutex);
    bool m_bStopping GUARDED_BY(m_mutex) = false;
    // Mirrors of what the lock guards, for WantsWork to read without it.
    std::atomic<std::size_t> m_nIdle{0};
    std::atomic<std::size_t> m_nQueued{0};
    std::vector<std::thread> m_threads;
};
