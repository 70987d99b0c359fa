#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/CRunRecord.h"

// Every entry a copy writes is written under a temporary name beside its place, ".zc-tmp-RUN-N" (RUN the
// run's recorded id), and renamed into place when it is whole. Such a name never holds an old version
// of anything a person had: an entry a run replaces or removes and keeps goes straight to where it is
// kept, never under a name of ours. The run is recorded when it first needs a name: a plan never is.
class CTempNamer
{
public:
    std::string Next();

    // Whether name is a temporary name left behind by a run that has ended (killed midway): nobody will
    // put it in place any more. A run lists a folder before it writes into it, so never finds its own.
    bool IsLeftover(const std::string& name) const;

    // The run has left no temporary entry behind (each was put in place or removed).
    void LeftNothingBehind();

private:
    std::once_flag m_recorded;
    std::unique_ptr<CRunRecord> m_pRecord;
    std::atomic<std::uint64_t> m_nCounter{0}; // names are taken by the helpers of a batch too
};
