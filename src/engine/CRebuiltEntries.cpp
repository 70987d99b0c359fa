/*
 * Rebuilds entries of a copy as they were at a backup, each into a fresh folder among the copy's
 * versions. The folder is named from the process id and how many were made before, and it is
 * refused when anything is there already. Every name taken is noted with the calls that reach it.
 * The destructor removes each noted folder with everything in it.
 */
#include "engine/CRebuiltEntries.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/AsOfRebuild.h"
#include "engine/RemoveTree.h"
#include "engine/VersionHistory.h"
#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

CRebuiltEntries::~CRebuiltEntries()
{
    for (const auto& [calls, made] : m_made) {
        const CFd folder(OpenFolder(ParentFolder(made), *calls), *calls);
        // A rebuilt folder whose parent cannot be opened is left where it is.
        if (folder.IsOpen())
            RemoveTreeAt(*calls, folder.Get(), std::string(LastPathComponent(made)));
    }
}

CMirrorResult CRebuiltEntries::Rebuild(const std::string& copyPath, const std::string& stamp, const std::string& below,
                                       CCopyMonitor& monitor, std::string* target)
{
    return Rebuild(LocalSide(copyPath), stamp, below, monitor, target);
}

CMirrorResult CRebuiltEntries::Rebuild(const CRunSide& copy, const std::string& stamp, const std::string& below,
                                       CCopyMonitor& monitor, std::string* target)
{
    *target = JoinPath(VersionsFolderOf(copy.strPath),
                       ".as-of-" + std::to_string(::getpid()) + "-" + std::to_string(m_made.size()));
    CMirrorResult result;
    struct stat st = {};
    // The second rebuild in process 4242 takes ".as-of-4242-1". A name that exists, even as a
    // link, is a failure and is never overwritten.
    if (copy.pCalls->FstatAt(AT_FDCWD, target->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        result.AddFailure(EEXIST, *target);
        return result;
    }
    // Noted before the rebuild, so a partly rebuilt folder is removed too.
    m_made.emplace_back(copy.pCalls, *target);
    CRunSide rebuilt = copy;
    rebuilt.strPath = *target;
    return RebuildAsOf(copy, stamp, below, rebuilt, monitor);
}
