/*
 * Builds names from the prefix, the run's recorded id and a counter, and recognizes them again by
 * parsing that same layout. The record is made lazily on the first Next, exactly once even across
 * threads.
 */
#include "platform/CRunTempNames.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kIdLength = 16;
constexpr std::size_t kMostCounterDigits = 20;

} // namespace

CRunTempNames::~CRunTempNames()
{
    if (m_pRecord && !m_bLeftBehind)
        m_pRecord->LeftNothingBehind();
}

std::string CRunTempNames::Next()
{
    std::call_once(m_recorded, [this] { m_pRecord = std::make_unique<CRunRecord>(); });
    // The counter is incremented before use, so the first name ends in -1 and zero means no name
    // has been given yet, which IsOwn relies on.
    return m_pszPrefix + m_pRecord->Id() + "-" + std::to_string(++m_nCounter);
}

std::string_view CRunTempNames::RunIdOf(std::string_view name) const
{
    const std::size_t prefixLength = std::strlen(m_pszPrefix);
    const std::size_t counterAt = prefixLength + kIdLength + 1;
    // With a prefix of length 3, the id spans 3 to 18, the hyphen sits at 19 and the counter's one
    // to twenty digits start at 20.
    if (name.size() <= counterAt || name.size() > counterAt + kMostCounterDigits ||
        name.compare(0, prefixLength, m_pszPrefix) != 0 || name[counterAt - 1] != '-' ||
        !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(counterAt), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return name.substr(prefixLength, kIdLength);
}

bool CRunTempNames::IsLeftover(std::string_view name) const
{
    const std::string_view id = RunIdOf(name);
    return !id.empty() && RunHasEnded(std::string(id));
}

bool CRunTempNames::IsOwn(std::string_view name) const
{
    // Before its first name a run has no record, and no names to find.
    const std::string_view id = RunIdOf(name);
    return !id.empty() && m_nCounter.load() != 0 && m_pRecord && id == m_pRecord->Id();
}
