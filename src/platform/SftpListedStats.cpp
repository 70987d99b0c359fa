/*
 * Caches the stats of kept folder listings by name, with a list ordering listings oldest first and
 * a running count of names that bounds them. Callers take Generation before listing, and Keep
 * refuses the listing if Changed recorded anything touching the folder after that generation.
 * Changed also marks the name as unknown in its folder's listing and drops the listings at or
 * below it.
 */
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
    if (const auto old = m_listings.find(folder); old != m_listings.end())
        Drop(old);
    CListing& listing = m_listings[folder];
    for (auto& [name, st] : entries)
        listing.names.emplace(std::move(name), st);
    listing.order = m_order.insert(m_order.end(), folder);
    m_nNames += listing.names.size();
    // Listings go oldest first; the new one, at most kMostNames names and last in the order,
    // always survives this loop.
    while (m_nNames > kMostNamesKept)
        Drop(m_listings.find(m_order.front()));
}

void CSftpListedStats::Drop(CListings::iterator listing)
{
    m_nNames -= listing->second.names.size();
    m_order.erase(listing->second.order);
    m_listings.erase(listing);
}

CSftpListedStats::EFound CSftpListedStats::Find(const std::string& path, struct stat* st) const
{
    const std::string folder = ParentFolder(path);
    const CMutexLock lock(m_mutex);
    const auto listing = m_listings.find(folder);
    if (listing == m_listings.end())
        return EFound::NotListed;
    const auto entry = listing->second.names.find(std::string(LastPathComponent(path)));
    if (entry == listing->second.names.end())
        return EFound::Missing;
    // A name marked by Changed is asked of the server again.
    if (!entry->second)
        return EFound::NotListed;
    *st = *entry->second;
    return EFound::Found;
}

bool CSftpListedStats::ChangedSince(const std::string& folder, std::uint64_t generation) const
{
    // A change after generation may have left the queue already, so it cannot be ruled out.
    if (m_nForgotten > generation)
        return true;
    return std::any_of(m_recentChanges.begin(), m_recentChanges.end(), [&](const CChange& change) {
        // With generation 5 and a change at 6 to "/d/f", a listing of "/d" is refused.
        return change.nGeneration > generation &&
               (ParentFolder(change.strPath) == folder || IsAtOrBelow(folder, change.strPath));
    });
}

void CSftpListedStats::Changed(const std::string& path)
{
    const std::string folder = ParentFolder(path);
    const CMutexLock lock(m_mutex);
    ++m_nGeneration;
    // One entry per path: a path changed again moves to the back with its new generation.
    std::erase_if(m_recentChanges, [&](const CChange& change) { return change.strPath == path; });
    m_recentChanges.push_back({m_nGeneration, path});
    if (m_recentChanges.size() > kRecentChanges) {
        // m_nForgotten becomes the popped generation, so ChangedSince refuses every listing taken
        // before it.
        m_nForgotten = m_recentChanges.front().nGeneration;
        m_recentChanges.pop_front();
    }
    if (const auto listing = m_listings.find(folder); listing != m_listings.end()) {
        const auto [entry, added] = listing->second.names.insert_or_assign(std::string(LastPathComponent(path)), std::nullopt);
        // A name the listing lacked, such as a file just made, adds to the count.
        m_nNames += added ? 1 : 0;
    }
    // The listings of path and of what is below it: in order, those below follow "path/".
    if (const auto own = m_listings.find(path); own != m_listings.end())
        Drop(own);
    const std::string below = EndsWithSeparator(path) ? path : path + kSeparator;
    for (auto listing = m_listings.lower_bound(below);
         listing != m_listings.end() && listing->first.compare(0, below.size(), below) == 0;)
        Drop(listing++);
}
