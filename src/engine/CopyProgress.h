#pragma once

#include <cstdint>
#include <string>

// How far a long copy has got: what the progress window shows.
struct CCopyProgress
{
    std::uint64_t nFilesDone = 0;
    std::uint64_t nFilesTotal = 0;
    std::uint64_t nBytesDone = 0;
    std::uint64_t nBytesTotal = 0;
    std::string strCurrentPath;
    bool bTotalsKnown = false; // the totals are counted beside the copy, and only when someone shows them
};

// Watches a copy from outside: told of its progress, and asked now and then whether to stop.
// Called from any of the run's threads (walkers, copiers, the totals counter), one call at a time: the
// run's ledger makes every call under its lock.
class CCopyMonitor
{
public:
    virtual ~CCopyMonitor() = default;
    virtual void OnProgress(const CCopyProgress& progress) = 0;
    virtual bool IsCancelled() const = 0;
    // Whether anyone shows the totals: counting them costs a walk of the whole source, made on a thread of
    // its own from the first time this says yes. Asked at every report.
    virtual bool WantsTotals() const { return true; }
};
