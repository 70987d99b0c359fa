#pragma once

#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/CVersionRecord.h"
#include "platform/CFd.h"
#include "platform/CSystemCalls.h"

// One backup's versions of one copy. What the run replaces or removes in the copy is moved (one rename on
// the copy's own drive, never a copy) to <versions>/<stamp>/<copy name>/<its path below the item>, and what
// it creates is written down in <versions>/<stamp>.run (as <copy name>/<path below the item>), where
// <versions> is the versions folder beside the copy.
// Nothing is made for a run that neither replaces, removes nor creates anything. At every instant a kill
// can hit, each old entry is in its place or among the versions.
class CVersionRun
{
public:
    // For a run of the copy at copyPath started at when, the copy read and written through calls.
    CVersionRun(CSystemCalls& calls, std::string copyPath, std::time_t when);

    // Moves the entry name of the folder dirFd, at path in the copy, among the run's versions: what a
    // run's setAside does. 0 or errno.
    int SetAside(int dirFd, const std::string& name, const std::string& path);
    // Writes down an entry of the copy about to be made (path: where it goes in the copy). 0 or errno.
    int AddCreated(const std::string& path);
    // Writes down the mode, owner and times of an entry of the copy about to change (before: as they are).
    int AddAttributes(const std::string& path, const struct stat& before);
    // Drops the oldest versions of the copy, never this run's: what makes room on a full drive. Whether
    // any were dropped.
    bool MakeRoom();
    // The runs whose versions MakeRoom dropped.
    std::vector<std::string> Dropped() const;
    // The run's end, written down where it kept anything. 0 or errno.
    int End(bool succeeded);

    // The name the run's versions are kept under; empty while it kept nothing.
    std::string Stamp() const;

private:
    // Takes a stamp of its own: the run's start, or the next free second after it. 0 or errno.
    int Reserve();
    // The same, under the lock.
    int Reserved();
    // Takes step again, as long as it finds the drive full and older versions can be dropped. 0 or errno.
    int WithRoom(const std::function<int()>& step);
    // The folder the entry at relative (below the item) goes into, made on the way; -1 with errno set.
    int FolderFor(const std::string& relative, CFd* folder);
    std::string RelativeOf(const std::string& path) const;

    CSystemCalls& m_calls;
    const std::string m_strCopyPath;
    const std::time_t m_nStart;
    mutable std::mutex m_mutex; // over what Reserve makes, and the drops
    CFd m_versions;     // the versions folder
    std::string m_strStamp;
    bool m_bFolderMade = false;
    std::vector<std::string> m_dropped;
    CVersionRecord m_record;
};
