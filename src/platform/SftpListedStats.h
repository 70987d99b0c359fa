#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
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
// taken while its folder changed is not kept. Only the most recent listings of folders of a moderate
// size are kept, up to a bounded number of names in all, so memory stays small whatever the tree; a walk
// that lists a folder's subfolders before it looks at its files still finds its listing.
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
    static constexpr std::size_t kMostNamesKept = 16384;
    static constexpr std::size_t kRecentChanges = 256;

    struct CListing
    {
        // A name with no stat is one changed since its folder was listed.
        std::unordered_map<std::string, std::optional<struct stat>> names;
        std::list<std::string>::iterator order;
    };
    using CListings = std::map<std::string, CListing>;

    void Drop(CListings::iterator listing) REQUIRES(m_mutex);

    // Whether a change since generation touched folder or what holds it; unknown counts as touched.
    bool ChangedSince(const std::string& folder, std::uint64_t generation) const REQUIRES(m_mutex);

    struct CChange
    {
        std::uint64_t nGeneration;
        std::string strPath;
    };

    mutable CMutex m_mutex;
    CListings m_listings GUARDED_BY(m_mutex);  // by folder, in order: a folder's below it follow it
    std::list<std::string> m_order GUARDED_BY(m_mutex); // the folders kept, the oldest listing first
    std::size_t m_nNames GUARDED_BY(m_mutex) = 0;
    std::uint64_t m_nGeneration GUARDED_BY(m_mutex) = 0;
    // The last change of each of the paths changed last, oldest first: a file written in many pieces takes
    // one place, not one per write.
    std::deque<CChange> m_recentChanges GUARDED_BY(m_mutex);
    std::uint64_t m_nForgotten GUARDED_BY(m_mutex) = 0; // the latest generation no longer in m_recentChanges
};
