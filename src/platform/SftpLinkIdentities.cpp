/*
 * Gives each remote path an inode number: a hash of the path, or, for a name linked through this
 * side, the identity of what it was linked to, kept in a map under one lock. Link, rename and
 * removal calls update the map. A queue in the order names were remembered bounds it at
 * kRemembered names, the oldest going first.
 */
#include "platform/SftpLinkIdentities.h"

#include <cstdint>
#include <vector>

namespace {

// Far more than a copy has links in the making at once, few enough to cost little memory.
constexpr std::size_t kRemembered = 16384;

bool IsAtOrBelow(const std::string& path, const std::string& folder)
{
    return path.rfind(folder, 0) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

ino_t PathIdentity(const std::string& path)
{
    // The 64-bit FNV-1a starting value and multiplier; where ino_t is 32 bits, the cast keeps the
    // low bits.
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : path)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<ino_t>(hash);
}

ino_t CSftpLinkIdentities::Of(const std::string& path) const
{
    CMutexLock lock(m_mutex);
    return OfLocked(path);
}

bool CSftpLinkIdentities::IsLinked(const std::string& path) const
{
    CMutexLock lock(m_mutex);
    return m_linked.count(path) != 0;
}

ino_t CSftpLinkIdentities::OfLocked(const std::string& path) const
{
    const auto found = m_linked.find(path);
    return found != m_linked.end() ? found->second : PathIdentity(path);
}

void CSftpLinkIdentities::Linked(const std::string& from, const std::string& to)
{
    CMutexLock lock(m_mutex);
    // The link takes from's identity, itself linked or hashed, so a chain of links keeps the first
    // file's.
    Remember(to, OfLocked(from));
}

void CSftpLinkIdentities::Moved(const std::string& from, const std::string& to)
{
    CMutexLock lock(m_mutex);
    m_linked.erase(to);
    std::vector<std::pair<std::string, ino_t>> moving;
    // Every key starting with from sorts together from lower_bound(from) on, so the walk ends at
    // the first that does not. For from "/a", "/ab" lies among them and is skipped.
    for (auto it = m_linked.lower_bound(from); it != m_linked.end() && it->first.rfind(from, 0) == 0;) {
        if (!IsAtOrBelow(it->first, from)) {
            ++it;
            continue;
        }
        moving.emplace_back(to + it->first.substr(from.size()), it->second);
        it = m_linked.erase(it);
    }
    // Remembered again, so a moved name counts as recent.
    for (const auto& [path, identity] : moving)
        Remember(path, identity);
}

void CSftpLinkIdentities::Removed(const std::string& path)
{
    CMutexLock lock(m_mutex);
    m_linked.erase(path);
}

void CSftpLinkIdentities::Remember(const std::string& path, ino_t identity)
{
    m_linked[path] = identity;
    m_order.push_back(path);
    // The order may name paths already moved or removed: forgetting those is a no-op.
    while (m_order.size() > kRemembered) {
        m_linked.erase(m_order.front());
        m_order.pop_front();
    }
}
