/*
 * Runs tasks on a fixed set of threads that share one queue under one mutex. Submit queues a task
 * and counts it in its group. Serving threads take the first task of any group, while WaitFor runs
 * only its group's queued tasks on the waiting thread. RunQueued releases the lock while a task
 * runs, then counts it finished and wakes every waiter. With sharing off there are no threads, and
 * Submit runs each task in place.
 */
#include "engine/CTaskPool.h"

#include <algorithm>
#include <utility>

CTaskPool::CTaskPool(bool share, bool waitsOnNetwork)
{
    const unsigned threads = waitsOnNetwork ? 15 : 3;
    for (unsigned i = 0; share && i < threads; ++i)
        m_threads.emplace_back([this] { Serve(); });
    // Ready when made: a walk asks at its first entries whether a thread waits for work.
    while (m_nIdle.load() < m_threads.size())
        std::this_thread::yield();
}

CTaskPool::~CTaskPool()
{
    {
        const CMutexLock lock(m_mutex);
        // The destroying thread drains the queue itself before the threads are told to stop.
        while (RunQueued(nullptr)) {
        }
        m_bStopping = true;
    }
    m_queuedOne.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CTaskPool::Submit(CGroup& group, std::function<void()> task)
{
    if (m_threads.empty())
        return task();
    {
        const CMutexLock lock(m_mutex);
        ++group.nUnfinished;
        m_queue.push_back({&group, std::move(task)});
        ++m_nQueued;
    }
    m_queuedOne.notify_one();
}

void CTaskPool::WaitFor(CGroup& group, std::size_t limit)
{
    CMutexLock lock(m_mutex);
    while (group.nUnfinished > limit) {
        // Sleeps only when none of the group's tasks is left queued, as they are all running on
        // other threads.
        if (!RunQueued(&group))
            lock.Wait(m_finishedOne);
    }
}

void CTaskPool::Serve()
{
    CMutexLock lock(m_mutex);
    for (;;) {
        // A thread keeps taking tasks until the queue is empty, and only then looks at
        // m_bStopping.
        if (RunQueued(nullptr))
            continue;
        if (m_bStopping)
            return;
        ++m_nIdle;
        lock.Wait(m_queuedOne);
        --m_nIdle;
    }
}

bool CTaskPool::RunQueued(const CGroup* group)
{
    const auto task = std::find_if(m_queue.begin(), m_queue.end(),
                                   [group](const CTask& queued) { return group == nullptr || queued.pGroup == group; });
    if (task == m_queue.end())
        return false;
    CTask running = std::move(*task);
    m_queue.erase(task);
    --m_nQueued;
    // A task may submit more while the lock is released.
    m_mutex.Unlock(); // held again before the caller's lock lets it go
    running.run();
    m_mutex.Lock();
    --running.pGroup->nUnfinished;
    // Waiters wait on different groups, so all are woken to check their own.
    m_finishedOne.notify_all();
    return true;
}
