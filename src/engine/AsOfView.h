#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/VersionHistory.h"
#include "platform/CFd.h"
#include "platform/CRunTempNames.h"

// One entry of a copy as it was at a backup.
struct CAsOfEntry
{
    enum class EKind
    {
        File,
        Folder,
        Link,
        Other
    };
    std::string strName;
    EKind kind = EKind::Other;
    std::uint64_t nSize = 0;
    timespec mtime = {};
};

// The copy at copyPath as it was when the backup stamp ended, read entry by entry where it lies now (in
// the copy or among the versions of a later backup), without copying anything: what a person browses
// before choosing what to bring back. Reads what RebuildAsOf would make, one folder at a time and never
// through a link.
class CAsOfView
{
public:
    CAsOfView(const std::string& copyPath, const std::string& stamp);

    // 0, or why the copy's versions cannot be read (then nothing is shown).
    int Error() const { return m_nError; }
    // The entry below the copy ("" is the copy itself) as it was then; nothing when it was not there.
    std::optional<CAsOfEntry> EntryAt(const std::string& below) const;
    // The entries of the folder below as they were then, in name order; 0 or errno (a folder not there
    // then has none).
    int List(const std::string& below, std::vector<CAsOfEntry>* entries) const;

private:
    // Where an entry then is now, and the mode and times a later backup changed on it, if one did.
    struct CSource
    {
        int nFolderFd = -1; // the folder its path is below: the copy's parent, or a run's versions; -1: not there
        const CVersionRecord::CAttributes* pAttributes = nullptr;
    };
    CSource SourceOf(const std::string& recorded) const;
    std::string Recorded(const std::string& below) const;

    std::string m_strCopyName;
    CFd m_copyParent;
    std::vector<CVersionRunInfo> m_later; // the runs after the backup, newest first
    std::vector<CFd> m_kept;              // each one's versions, open (or not, when it kept none)
    int m_nError = 0;
    CRunTempNames m_leftovers; // what a killed run left in the copy is not of the copy
};
