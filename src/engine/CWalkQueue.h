#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that take over whole branches of a walk, so that the folders of a tree are read on every
// core. A walker hands a folder it is about to go into to a thread that waits for work, and goes into
// it itself when none waits: a branch is queued only for a waiting thread, so few are ever queued and
// the descriptors they hold stay bounded.
class CWalkQueue
{
public:
    // One thread less than the processor has cores (the caller walks too), at most three.
    CWalkQueue();
    ~CWalkQueue();
    CWalkQueue(const CWalkQueue&) = delete;
    CWalkQueue& operator=(const CWalkQueue&) = delete;

    // The threads that walk, the caller counted.
    std::size_t Walkers() const { return m_threads.size() + 1; }
    // Whether a thread waits with nothing queued for it.
    bool WantsWork();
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
    std::size_t m_nWaiting = 0;
    std::size_t m_nRunning = 0;
    bool m_bStopping = false;
    std::vector<std::thread> m_threads;
};
