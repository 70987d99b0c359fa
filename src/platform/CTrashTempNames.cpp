/*
 * Hands out temporary names made from the prefix, the lazily created run record's id and a
 * counter, and on destruction clears the record unless a name was left behind.
 */
#include "platform/CTrashTempNames.h"

#include <algorithm>

namespace {

constexpr const char* kPrefix = ".zc-trash-";
constexpr std::size_t kPrefixLength = 10;
constexpr std::size_t kIdLength = 16;

} // namespace

CTrashTempNames::~CTrashTempNames()
{
    if (m_pRecord && !m_bLeftBehind)
        m_pRecord->LeftNothingBehind();
}

std::string CTrashTempNames::Next()
{
    std::call_once(m_recorded, [this] { m_pRecord = std::make_unique<CRunRecord>(); });
    return kPrefix + m_pRecord->Id() + "-" + std::to_string(++m_nCounter);
}

bool CTrashTempNames::IsLeftover(const std::string& name)
{
    // Here counterAt is 10 + 16 + 1 = 27, and at most 20 digits follow, which is enough for any
    // 64-bit counter.
    const std::size_t counterAt = kPrefixLength + kIdLength + 1;
    if (name.size() <= counterAt || name.size() > counterAt + 20 || name.compare(0, kPrefixLength, kPrefix) != 0 ||
        name[counterAt - 1] != '-' ||
        !std::all_of(name.begin() + counterAt, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return RunHasEnded(name.substr(kPrefixLength, kIdLength));
}
