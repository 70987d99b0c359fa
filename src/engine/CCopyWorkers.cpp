#include "engine/CCopyWorkers.h"

#include <algorithm>

CCopyWorkers::CCopyWorkers()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < std::min(cores, 4u); ++i)
        m_helpers.emplace_back([this] { Serve(); });
}

CCopyWorkers::~CCopyWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void CCopyWorkers::Run(std::size_t count, const std::function<void(std::size_t)>& job)
{
    if (m_helpers.empty() || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_pJob = &job;
    m_nCount = count;
    m_nNext = 0;
    m_nFinished = 0;
    ++m_nBatch;
    m_wake.notify_all();
    TakeJobs(lock);
    m_done.wait(lock, [this] { return m_nFinished == m_nCount; });
    m_pJob = nullptr;
}

void CCopyWorkers::Serve()
{
    std::unique_lock lock(m_mutex);
    std::uint64_t served = 0;
    for (;;) {
        m_wake.wait(lock, [&] { return m_bStopping || m_nBatch != served; });
        if (m_bStopping)
            return;
        served = m_nBatch;
        TakeJobs(lock);
    }
}

void CCopyWorkers::TakeJobs(std::unique_lock<std::mutex>& lock)
{
    while (m_pJob != nullptr && m_nNext < m_nCount) {
        const std::size_t index = m_nNext++;
        const std::function<void(std::size_t)>& job = *m_pJob;
        lock.unlock();
        job(index);
        lock.lock();
        if (++m_nFinished == m_nCount)
            m_done.notify_all();
    }
}
