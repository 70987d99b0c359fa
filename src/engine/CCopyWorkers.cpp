/*
 * Runs tasks on a few helper threads that share one mutex-guarded queue. Submit queues a task and
 * counts it; helpers wait in Serve for work; Drain makes the caller run queued tasks as well and
 * waits on m_finished while others finish. m_nUnfinished counts queued plus running tasks and
 * drops only once a task has returned.
 */
#include "engine/CCopyWorkers.h"

#include <algorithm>

CCopyWorkers::CCopyWorkers()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Counting from 1 gives min(cores, 4) − 1 helpers: 8 cores give 3, and 1 core gives none.
    for (unsigned i = 1; i < std::min(cores, 4u); ++i)
        m_helpers.emplace_back([this] { Serve(); });
}

CCopyWorkers::~CCopyWorkers()
{
    // Queued tasks run before the stop flag is set, so none are dropped.
    Drain(0);
    {
        const std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_work.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void CCopyWorkers::Submit(std::function<void()> task)
{
    if (m_helpers.empty())
        return task();
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(task));
        ++m_nUnfinished;
    }
    m_work.notify_one();
}

void CCopyWorkers::Drain(std::size_t limit)
{
    std::unique_lock lock(m_mutex);
    while (m_nUnfinished > limit) {
        if (!RunOne(lock))
            m_finished.wait(lock);
    }
}

void CCopyWorkers::Serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
        // An empty queue after waking means the helper is stopping.
        if (m_queue.empty())
            return;
        RunOne(lock);
    }
}

bool CCopyWorkers::RunOne(std::unique_lock<std::mutex>& lock)
{
    if (m_queue.empty())
        return false;
    const std::function<void()> task = std::move(m_queue.front());
    m_queue.pop_front();
    // The lock is released while the task runs, so other threads can submit or take work.
    lock.unlock();
    task();
    lock.lock();
    --m_nUnfinished;
    m_finished.notify_all();
    return true;
}
