#pragma once

#include <deque>
#include <map>
#include <string>
#include <sys/types.h>

#include "platform/ThreadSafety.h"

// The identities (st_ino) an SFTP side gives its entries. SFTP version 3 tells no inode: an entry's identity
// is a hash of its path, except for a name this side linked to a file, which is that file's, so that a
// link just made can be checked to be what it should (a copy does so before it puts the link in place).
// Renames through the side carry such a name's identity along, a removal drops it, and only the most
// recent links are remembered: a link is checked right after it is made.
class CSftpLinkIdentities
{
public:
    ino_t Of(const std::string& path) const EXCLUDES(m_mutex);
    // Whether path is a name this side linked, and remembers.
    bool IsLinked(const std::string& path) const EXCLUDES(m_mutex);
    void Linked(const std::string& from, const std::string& to) EXCLUDES(m_mutex);
    // The entry at from, and everything below it, is at to now; what stood at to is gone.
    void Moved(const std::string& from, const std::string& to) EXCLUDES(m_mutex);
    void Removed(const std::string& path) EXCLUDES(m_mutex);

private:
    ino_t OfLocked(const std::string& path) const REQUIRES(m_mutex);
    void Remember(const std::string& path, ino_t identity) REQUIRES(m_mutex);

    mutable CMutex m_mutex;
    std::map<std::string, ino_t> m_linked GUARDED_BY(m_mutex);
    std::deque<std::string> m_order GUARDED_BY(m_mutex); // oldest first, for forgetting
};

// The identity of an entry known by its path alone (FNV-1a of the path).
ino_t PathIdentity(const std::string& path);
