#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/CRunRecord.h"

// The names a run gives what it writes before it is in place: PREFIX + RUN + "-" + N, RUN the run's
// recorded id. A later run removes those of a run that has ended (killed midway). The run is recorded
// when it first needs a name (one that needs none, a plan, never is), and its record goes with it when
// it left none of its names behind. Safe to call from several threads at once.
class CRunTempNames
{
public:
    explicit CRunTempNames(const char* prefix) : m_pszPrefix(prefix) {}
    // What every temporary name of ours starts with.
    const char* Prefix() const { return m_pszPrefix; }
    ~CRunTempNames();
    CRunTempNames(const CRunTempNames&) = delete;
    CRunTempNames& operator=(const CRunTempNames&) = delete;

    std::string Next();
    // A name may have been left behind: the record stays, for a later run to tidy up after.
    void LeftOneBehind() { m_bLeftBehind = true; }

    // Whether name is one of these names, given by a run that has ended: nobody will put it in place
    // any more.
    bool IsLeftover(std::string_view name) const;
    // Whether name is one this run gave, found in a folder it lists while it writes there.
    bool IsOwn(std::string_view name) const;

private:
    // The id of the run that gave name, empty when name is not one of these names.
    std::string_view RunIdOf(std::string_view name) const;

    const char* m_pszPrefix;
    std::once_flag m_recorded;
    std::unique_ptr<CRunRecord> m_pRecord;
    std::atomic<std::uint64_t> m_nCounter{0};
    std::atomic<bool> m_bLeftBehind{false};
};
