#include "qtbase/CFolderLister.h"

#include <condition_variable>
#include <optional>
#include <thread>

#include "platform/ThreadSafety.h"

// Where the readers' threads hand what they read: to the owner while the lister lives, nowhere after.
struct CFolderLister::CChannel
{
    CMutex mutex;
    QObject* pOwner GUARDED_BY(mutex) = nullptr;

    // Runs work on the owner's thread, unless the lister has gone. The mutex held while posting keeps the
    // owner from going meanwhile; once posted, the owner's end drops what it has not run.
    void Post(std::function<void()> work) EXCLUDES(mutex)
    {
        CMutexLock lock(mutex);
        if (pOwner != nullptr)
            QMetaObject::invokeMethod(pOwner, std::move(work), Qt::QueuedConnection);
    }
};

// What a read brought while the one who asked for it still waits, and whether they stopped waiting: from
// then on everything goes through the channel.
struct CFolderLister::CReadState
{
    CMutex mutex;
    std::condition_variable ended;
    bool bLate GUARDED_BY(mutex) = false;
    bool bDone GUARDED_BY(mutex) = false;
    std::vector<std::vector<CFolderEntry>> batches GUARDED_BY(mutex);
    std::string strProblem GUARDED_BY(mutex);
};

CFolderLister::CFolderLister(QObject* owner) : m_channel(std::make_shared<CChannel>())
{
    CMutexLock lock(m_channel->mutex);
    m_channel->pOwner = owner;
}

CFolderLister::~CFolderLister()
{
    CMutexLock lock(m_channel->mutex);
    m_channel->pOwner = nullptr;
}

void CFolderLister::Read(CRead read, CHandlers handlers, std::chrono::milliseconds waitAtMost)
{
    auto shared = std::make_shared<CHandlers>(std::move(handlers));
    auto state = std::make_shared<CReadState>();
    {
        CMutexLock lock(state->mutex);
        state->bLate = waitAtMost.count() <= 0;
    }
    // The handlers are called through the channel only, so none runs once the lister has gone.
    std::thread([channel = m_channel, read = std::move(read), shared, state] {
        const std::string problem = read([&](std::vector<CFolderEntry>&& entries) {
            CMutexLock lock(state->mutex);
            if (!state->bLate) {
                state->batches.push_back(std::move(entries));
                return;
            }
            channel->Post([shared, entries = std::move(entries)]() mutable { shared->batch(std::move(entries)); });
        });
        CMutexLock lock(state->mutex);
        if (!state->bLate) {
            state->bDone = true;
            state->strProblem = problem;
            state->ended.notify_all();
            return;
        }
        channel->Post([shared, problem] { shared->done(problem); });
    }).detach();
    if (waitAtMost.count() <= 0)
        return;
    // What came meanwhile is handed over here, before anything the thread posts from now on.
    std::vector<std::vector<CFolderEntry>> batches;
    std::optional<std::string> problem;
    {
        CMutexLock lock(state->mutex);
        const auto deadline = std::chrono::steady_clock::now() + waitAtMost;
        while (!state->bDone && std::chrono::steady_clock::now() < deadline)
            lock.WaitUntil(state->ended, deadline);
        batches.swap(state->batches);
        if (state->bDone)
            problem = state->strProblem;
        state->bLate = true;
    }
    for (std::vector<CFolderEntry>& batch : batches)
        shared->batch(std::move(batch));
    if (problem)
        shared->done(*problem);
}
