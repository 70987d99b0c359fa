#include "engine/CRebuiltEntries.h"

#include <cerrno>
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
    for (const std::string& made : m_made) {
        const CFd folder(OpenFolder(ParentFolder(made)));
        if (folder.IsOpen())
            RemoveTreeAt(SystemCalls(), folder.Get(), std::string(LastPathComponent(made)));
    }
}

CMirrorResult CRebuiltEntries::Rebuild(const std::string& copyPath, const std::string& stamp, const std::string& below,
                                       CCopyMonitor& monitor, std::string* target)
{
    *target = JoinPath(VersionsFolderOf(copyPath),
                       ".as-of-" + std::to_string(::getpid()) + "-" + std::to_string(m_made.size()));
    CMirrorResult result;
    struct stat st = {};
    if (::lstat(target->c_str(), &st) == 0) {
        result.AddFailure(EEXIST, *target);
        return result;
    }
    m_made.push_back(*target);
    return RebuildAsOf(copyPath, stamp, below, *target, monitor);
}
