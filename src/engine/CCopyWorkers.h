#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Helper threads that take a share of a batch of independent jobs (the files of one folder) beside the
// thread that hands the batch over: copying is bound by the system's calls, which then overlap.
class CCopyWorkers
{
public:
    // One helper less than the processor has cores, at most three.
    CCopyWorkers();
    ~CCopyWorkers();
    CCopyWorkers(const CCopyWorkers&) = delete;
    CCopyWorkers& operator=(const CCopyWorkers&) = delete;

    // Runs job(i) for every i below count, on the helpers and the calling thread; returns when all are done.
    void Run(std::size_t count, const std::function<void(std::size_t)>& job);

private:
    void Serve();
    // Runs jobs of the current batch while there are any left; called with the lock held.
    void TakeJobs(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t)>* m_pJob = nullptr;
    std::size_t m_nCount = 0;
    std::size_t m_nNext = 0;
    std::size_t m_nFinished = 0;
    std::uint64_t m_nBatch = 0;
    bool m_bStopping = false;
    std::vector<std::thread> m_helpers;
};
