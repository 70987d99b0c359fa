#include "qtbase/CFolderLister.h"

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

void CFolderLister::Read(CRead read, CHandlers handlers)
{
    auto shared = std::make_shared<CHandlers>(std::move(handlers));
    // The handlers are called through the channel only, so none runs once the lister has gone.
    std::thread([channel = m_channel, read = std::move(read), shared] {
        const std::string problem = read([&](std::vector<CFolderEntry>&& entries) {
            channel->Post([shared, entries = std::move(entries)]() mutable { shared->batch(std::move(entries)); });
        });
        channel->Post([shared, problem] { shared->done(problem); });
    }).detach();
}
