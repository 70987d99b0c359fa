#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Helper threads that copy the files of one folder while the walk goes on to the next ones: copying is
// bound by the system's calls, which then overlap, each thread in a folder of its own.
class CCopyWorkers
{
public:
    // One helper less than the processor has cores, at most three; none on a single core.
    CCopyWorkers();
    // Runs what is still queued, then ends the helpers.
    ~CCopyWorkers();
    CCopyWorkers(const CCopyWorkers&) = delete;
    CCopyWorkers& operator=(const CCopyWorkers&) = delete;

    // Queues a task; without helpers it runs at once.
    void Submit(std::function<void()> task);
    // Runs queued tasks on the calling thread too, until no more than limit are queued or running.
    void Drain(std::size_t limit);

private:
    void Serve();
    // Runs the first queued task, if there is one; called with the lock held.
    bool RunOne(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finished;
    std::deque<std::function<void()>> m_queue;
    std::size_t m_nUnfinished = 0;
    bool m_bStopping = false;
    std::vector<std::thread> m_helpers;
};
