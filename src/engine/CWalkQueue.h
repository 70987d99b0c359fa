#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that take over parts of a walk, so that the folders of a tree are read on every core. A
// walker hands part of its work to a thread that waits for work, and does it all itself when none
// waits: a part is queued only for a waiting thread, so few are ever queued and the descriptors they
// hold stay bounded.
class CWalkQueue
{
public:
    // Three threads; the caller walks too.
    CWalkQueue();
    ~CWalkQueue();
    CWalkQueue(const CWalkQueue&) = delete;
    CWalkQueue& operator=(const CWalkQueue&) = delete;

    // The threads that walk, the caller counted.
    std::size_t Walkers() const { return m_threads.size() + 1; }
    // Whether a thread waits with nothing queued for it; cheap enough to ask at every entry.
    bool WantsWork() const
    {
        return m_nWaiting.load(std::memory_order_relaxed) > m_nQueued.load(std::memory_order_relaxed);
    }
    void Hand(std::function<void()> branch);
    // Returns once every branch handed is walked; the caller walks queued ones too.
    void Finish();

private:
    void Serve();
    // Runs the first queued branch; called with the lock held.
    void RunOne(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_queue;
    std::atomic<std::size_t> m_nWaiting{0};
    std::atomic<std::size_t> m_nQueued{0};
    std::size_t m_nRunning = 0;
    bool m_bStopping = false;
    std::vector<std::thread> m_threads;
};
