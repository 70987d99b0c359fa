#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FolderListing.h"

// Reads folders off the interface thread, for a tree that must not freeze on a slow folder: another
// machine's, a network drive's, a disk spinning up. Each read runs on a thread of its own; its entries come
// back on the owner's thread in batches as they are read, then its end. What would come back once the
// lister is gone is dropped, and a read is never waited for: a machine that does not answer holds up
// nothing but its own read.
class CFolderLister
{
public:
    using CBatchSink = std::function<void(std::vector<CFolderEntry>&&)>;
    // Reads a folder, handing its entries to the sink; returns why it could not be read to its end, or "".
    using CRead = std::function<std::string(const CBatchSink& sink)>;

    struct CHandlers
    {
        std::function<void(std::vector<CFolderEntry>&& entries)> batch;
        std::function<void(const std::string& problem)> done; // problem empty: read to its end
    };

    // The handlers run on owner's thread, while the lister lives.
    explicit CFolderLister(QObject* owner);
    ~CFolderLister();
    CFolderLister(const CFolderLister&) = delete;
    CFolderLister& operator=(const CFolderLister&) = delete;

    // A read that ends within waitAtMost hands everything to the handlers before Read returns, so that a
    // quick folder shows at once; a longer one goes on as any other.
    void Read(CRead read, CHandlers handlers, std::chrono::milliseconds waitAtMost = {});

private:
    struct CChannel;
    struct CReadState;
    std::shared_ptr<CChannel> m_channel;
};
