#include "engine/CWalkQueue.h"

CWalkQueue::CWalkQueue()
{
    // Four walkers even on fewer cores: a walk waits on the disk for the entries it looks at, most of all
    // with a cold cache, and another walker's look overlaps that wait.
    constexpr unsigned kWalkers = 4;
    for (unsigned i = 1; i < kWalkers; ++i)
        m_threads.emplace_back([this] { Serve(); });
}

CWalkQueue::~CWalkQueue()
{
    Finish();
    {
        const std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CWalkQueue::Hand(std::function<void()> branch)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(branch));
        ++m_nQueued;
    }
    m_work.notify_one();
}

void CWalkQueue::Finish()
{
    std::unique_lock lock(m_mutex);
    while (!m_queue.empty() || m_nRunning > 0) {
        if (!m_queue.empty())
            RunOne(lock);
        else
            m_done.wait(lock);
    }
}

void CWalkQueue::Serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_nWaiting;
        m_work.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
        --m_nWaiting;
        if (!m_queue.empty())
            RunOne(lock);
        else if (m_bStopping)
            return;
    }
}

void CWalkQueue::RunOne(std::unique_lock<std::mutex>& lock)
{
    const std::function<void()> branch = std::move(m_queue.front());
    m_queue.pop_front();
    --m_nQueued;
    ++m_nRunning;
    lock.unlock();
    branch();
    lock.lock();
    --m_nRunning;
    m_done.notify_all();
}
