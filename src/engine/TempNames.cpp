/*
 * Hands out temporary names built from the run's recorded id and a rising counter, and recognises
 * names left by runs that have ended.
 */
#include "engine/TempNames.h"

namespace {

constexpr const char* kTempPrefix = ".zc-tmp-";
constexpr std::size_t kIdLength = 16;

} // namespace

std::string CTempNamer::Next()
{
    // call_once makes the record exactly once even when batch helpers ask for names together; a
    // namer that is never asked records no run.
    std::call_once(m_recorded, [this] { m_pRecord = std::make_unique<CRunRecord>(); });
    return kTempPrefix + m_pRecord->Id() + "-" + std::to_string(++m_nCounter);
}

bool CTempNamer::IsLeftover(const std::string& name) const
{
    const std::string prefix = kTempPrefix;
    // The counter starts after the prefix, the id of kIdLength characters, and one dash; only a
    // non-empty run of at most 19 digits is accepted there.
    const std::size_t counterAt = prefix.size() + kIdLength + 1;
    if (name.size() <= counterAt || name.compare(0, prefix.size(), prefix) != 0 || name[counterAt - 1] != '-' ||
        name.size() - counterAt > 19)
        return false;
    for (std::size_t i = counterAt; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    // A name whose run is still going is not a leftover.
    return RunHasEnded(name.substr(prefix.size(), kIdLength));
}

void CTempNamer::LeftNothingBehind()
{
    // When no name was ever taken, no run was recorded and there is nothing to mark.
    if (m_pRecord)
        m_pRecord->LeftNothingBehind();
}
