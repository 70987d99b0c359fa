#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/CRunRecord.h"

// The names a trash session gives what it writes into a trash's info/ before putting it in place:
// ".zc-trash-RUN-N", RUN the session's recorded run id. File managers pass them over (no ".trashinfo"),
// and a later session removes those of a session that has ended, killed midway. The session is recorded
// when it first needs a name.
class CTrashTempNames
{
public:
    CTrashTempNames() = default;
    // A session that left none of its names behind takes its record with it.
    ~CTrashTempNames();
    CTrashTempNames(const CTrashTempNames&) = delete;
    CTrashTempNames& operator=(const CTrashTempNames&) = delete;

    std::string Next();
    // One of the names could not be removed: the record stays, for a later session to tidy up after.
    void LeftOneBehind() { m_bLeftBehind = true; }

    // Whether name is one of these names, given by a session that has ended.
    static bool IsLeftover(const std::string& name);

private:
    std::once_flag m_recorded;
    std::unique_ptr<CRunRecord> m_pRecord;
    std::atomic<std::uint64_t> m_nCounter{0};
    std::atomic<bool> m_bLeftBehind{false};
};
