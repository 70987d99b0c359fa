#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "platform/ThreadSafety.h"

// The stats a folder's listing brought, kept for the names' own stats that follow it: a READDIR reply
// carries every name's attributes, and a walk that stats each name after listing its folder would
// otherwise wait on a round trip per name. A name this side changes (makes, writes, renames, removes,
// sets attributes of) is asked of the server again, the listings of what lies below it go, and a listing
// taken while its folder changed is not kept. Only the few most recent listings of folders of a moderate
// size are kept, so memory stays small whatever the tree.
class CSftpListedStats
{
public:
    enum class EFound
    {
        NotListed, // ask the server
        Found,
        Missing // the listing has no such name
    };

    // What changed so far: taken before a listing starts, handed to Keep with it.
    std::uint64_t Generation() const EXCLUDES(m_mutex);
    // Keeps a whole listing of folder, unless something changed since generation.
    void Keep(const std::string& folder, std::vector<std::pair<std::string, struct stat>> entries,
              std::uint64_t generation) EXCLUDES(m_mutex);
    EFound Find(const std::string& path, struct stat* st) const EXCLUDES(m_mutex);
    // The entry at path changed (made, written, renamed, removed, its attributes set).
    void Changed(const std::string& path) EXCLUDES(m_mutex);

    // Folders with more names than this are not kept: the walk's memory must not grow with a folder.
    static constexpr std::size_t kMostNames = 4096;

private:
    static constexpr std::size_t kMostFolders = 32;
    static constexpr std::size_t kRecentChanges = 256;

    // Whether a change since generation touched folder or what holds it; unknown counts as touched.
    bool ChangedSince(const std::string& folder, std::uint64_t generation) const REQUIRES(m_mutex);

    mutable CMutex m_mutex;
    // A name with no stat is one changed since its folder was listed.
    std::unordered_map<std::string, std::unordered_map<std::string, std::optional<struct stat>>>
        m_listings GUARDED_BY(m_mutex);
    std::deque<std::string> m_order GUARDED_BY(m_mutex); // oldest first
    std::uint64_t m_nGeneration GUARDED_BY(m_mutex) = 0;
    std::deque<std::string> m_recentChanges GUARDED_BY(m_mutex); // the paths of the last changes, oldest first
};
