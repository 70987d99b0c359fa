#include "platform/SftpListedStats.h"

#include <algorithm>

#include "platform/Paths.h"

std::uint64_t CSftpListedStats::Generation() const
{
    const CMutexLock lock(m_mutex);
    return m_nGeneration;
}

void CSftpListedStats::Keep(const std::string& folder, std::vector<std::pair<std::string, struct stat>> entries,
                            std::uint64_t generation)
{
    const CMutexLock lock(m_mutex);
    if (entries.size() > kMostNames || ChangedSince(folder, generation))
        return;
    auto& names = m_listings[folder];
    names.clear();
    for (auto& [name, st] : entries)
        names.emplace(std::move(name), st);
    std::erase(m_order, folder);
    m_order.push_back(folder);
    if (m_order.size() > kMostFolders) {
        m_listings.erase(m_order.front());
        m_order.pop_front();
    }
}

CSftpListedStats::EFound CSftpListedStats::Find(const std::string& path, struct stat* st) const
{
    const std::string folder = ParentFolder(path);
    const CMutexLock lock(m_mutex);
    const auto listing = m_listings.find(folder);
    if (listing == m_listings.end())
        return EFound::NotListed;
    const auto entry = listing->second.find(std::string(LastPathComponent(path)));
    if (entry == listing->second.end())
        return EFound::Missing;
    if (!entry->second)
        return EFound::NotListed;
    *st = *entry->second;
    return EFound::Found;
}

bool CSftpListedStats::ChangedSince(const std::string& folder, std::uint64_t generation) const
{
    const std::uint64_t since = m_nGeneration - generation;
    if (since > m_recentChanges.size())
        return true;
    return std::any_of(m_recentChanges.end() - static_cast<std::ptrdiff_t>(since), m_recentChanges.end(),
                       [&](const std::string& changed) {
                           return ParentFolder(changed) == folder || IsAtOrBelow(folder, changed);
                       });
}

void CSftpListedStats::Changed(const std::string& path)
{
    const std::string folder = ParentFolder(path);
    const CMutexLock lock(m_mutex);
    ++m_nGeneration;
    m_recentChanges.push_back(path);
    if (m_recentChanges.size() > kRecentChanges)
        m_recentChanges.pop_front();
    if (const auto listing = m_listings.find(folder); listing != m_listings.end())
        listing->second[std::string(LastPathComponent(path))] = std::nullopt;
    for (auto listed = m_order.begin(); listed != m_order.end();) {
        if (!IsAtOrBelow(*listed, path)) {
            ++listed;
            continue;
        }
        m_listings.erase(*listed);
        listed = m_order.erase(listed);
    }
}
