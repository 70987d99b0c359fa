#include "engine/AsOfRebuild.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/CTreeMirror.h"
#include "engine/CVersionRun.h"
#include "engine/RemoveTree.h"
#include "engine/VersionHistory.h"
#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// A path as a run's record names it (the copy's own name first) as it is in the rebuilt tree, named name.
std::string Renamed(const std::string& recorded, const std::string& name)
{
    const std::string::size_type slash = recorded.find(kSeparator);
    return slash == std::string::npos ? name : name + recorded.substr(slash);
}

// An entry of the rebuilt tree, reached from the folder the tree is in one folder at a time, never
// through a link: the rebuilt tree holds links as the copy held them.
class CRebuiltEntry
{
public:
    // recorded: a path as a run's record names it, the copy's own name first; the tree is targetName in
    // the folder targetParentFd.
    CRebuiltEntry(int targetParentFd, const std::string& targetName, const std::string& recorded)
    {
        const std::string relative = Renamed(recorded, targetName);
        const std::string::size_type last = relative.rfind(kSeparator);
        m_strName = last == std::string::npos ? relative : relative.substr(last + 1);
        m_folder.Reset(OpenFolderBelow(targetParentFd, last == std::string::npos ? std::string() : relative.substr(0, last)));
        m_nError = m_folder.IsOpen() ? 0 : errno;
    }

    // Whether the folder it is in is there (a run stopped before it was made, or one of ours above is a
    // file now, leaves it out).
    bool FolderIsThere() const { return m_nError == 0; }
    // Why it is not; 0 for a folder that is simply not there.
    int FolderError() const { return m_nError == ENOENT || m_nError == ENOTDIR ? 0 : m_nError; }
    int Error() const { return m_nError; }
    int Folder() const { return m_folder.Get(); }
    const std::string& Name() const { return m_strName; }

private:
    CFd m_folder;
    std::string m_strName;
    int m_nError = 0;
};

// Runs change on entry, then gives the folder it is in back its times: what the rebuild does there is
// not a change of the copy's.
template <class Change> int KeepingFolderTimes(const CRebuiltEntry& entry, Change change)
{
    struct stat before = {};
    const bool known = ::fstat(entry.Folder(), &before) == 0;
    const int error = change();
    if (known) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::futimens(entry.Folder(), times);
    }
    return error;
}

// Gives entry the mode, owner and times a run found it with, where it is of the same kind.
int GiveBackAttributes(const CRebuiltEntry& entry, const CVersionRecord::CAttributes& attributes)
{
    const char* name = entry.Name().c_str();
    struct stat now = {};
    if (::fstatat(entry.Folder(), name, &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if ((now.st_mode & S_IFMT) != (attributes.nMode & S_IFMT))
        return 0;
    if (!S_ISLNK(now.st_mode) && ::fchmodat(entry.Folder(), name, attributes.nMode & 07777, 0) != 0)
        return errno;
    if (::geteuid() == 0)
        ::fchownat(entry.Folder(), name, attributes.nUid, attributes.nGid, AT_SYMLINK_NOFOLLOW);
    const timespec times[2] = {attributes.atime, attributes.mtime};
    return ::utimensat(entry.Folder(), name, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Undoes run on the rebuilt tree target (in the folder targetParentFd), in the order it did its work
// backwards: what it changed of an entry's attributes is given back after what it put in or took out.
void Undo(const CVersionRunInfo& run, const std::string& versions, int targetParentFd, const std::string& target,
          CCopyMonitor& monitor, CMirrorResult* result)
{
    const std::string targetName(LastPathComponent(target));
    for (const std::string& created : run.record.created) {
        const CRebuiltEntry entry(targetParentFd, targetName, created);
        const int error = entry.FolderIsThere() ? KeepingFolderTimes(entry, [&entry] {
            return RemoveTreeAt(SystemCalls(), entry.Folder(), entry.Name());
        })
                                                : entry.FolderError();
        if (error != 0)
            result->AddFailure(error, Renamed(created, target));
    }
    const std::string kept = JoinPath(versions, run.strStamp);
    for (const std::string& setAside : run.record.setAside) {
        // Written down, then the run stopped before it was moved: it stayed in its place.
        struct stat version = {};
        if (::lstat(JoinPath(kept, setAside).c_str(), &version) != 0)
            continue;
        // The folders above it were folders when the run set it aside: found so, step by step, the path
        // below is theirs (nothing but the rebuild writes in the rebuilt tree).
        const CRebuiltEntry entry(targetParentFd, targetName, setAside);
        if (!entry.FolderIsThere()) {
            result->AddFailure(entry.Error(), Renamed(setAside, target));
            continue;
        }
        KeepingFolderTimes(entry, [&] {
            RemoveTreeAt(SystemCalls(), entry.Folder(), entry.Name());
            result->Add(CTreeMirror(monitor).Mirror(JoinPath(kept, setAside), Renamed(setAside, target)));
            return 0;
        });
    }
    for (const CVersionRecord::CAttributes& attributes : run.record.attributes) {
        const CRebuiltEntry entry(targetParentFd, targetName, attributes.strPath);
        const int error = entry.FolderIsThere() ? GiveBackAttributes(entry, attributes) : entry.FolderError();
        if (error != 0)
            result->AddFailure(error, Renamed(attributes.strPath, target));
    }
}

} // namespace

CMirrorResult RebuildAsOf(const std::string& copyPath, const std::string& stamp, const std::string& target,
                          CCopyMonitor& monitor)
{
    CMirrorOptions options;
    options.bLeaveOutLeftovers = true;
    CMirrorResult result = CTreeMirror(monitor, options).Mirror(copyPath, target);
    std::vector<CVersionRunInfo> runs;
    if (const int error = ListVersionRuns(SystemCalls(), copyPath, &runs); error != 0) {
        result.AddFailure(error, VersionsFolderOf(copyPath));
        return result;
    }
    const CFd targetParent(OpenFolder(ParentFolder(target)));
    if (!targetParent.IsOpen()) {
        result.AddFailure(errno, target);
        return result;
    }
    // Each later backup undone, newest first.
    for (auto run = runs.rbegin(); run != runs.rend() && run->strStamp > stamp && result.bSucceeded; ++run)
        Undo(*run, VersionsFolderOf(copyPath), targetParent.Get(), target, monitor, &result);
    return result;
}
