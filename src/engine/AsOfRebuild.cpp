#include "engine/AsOfRebuild.h"

#include <cerrno>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/CTreeMirror.h"
#include "engine/CVersionRun.h"
#include "engine/RemoveTree.h"
#include "engine/VersionHistory.h"
#include "platform/CFd.h"
#include "platform/EntryBelow.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// Where the paths a run's record names (the copy's own name first) land when one entry of the copy,
// recorded as root, is rebuilt as targetName.
class CRebuiltScope
{
public:
    CRebuiltScope(std::string root, std::string targetName) : m_strRoot(std::move(root)), m_strTargetName(std::move(targetName)) {}

    enum class EPlace { Outside, Inside, Above };
    // Inside: the root or below it; Above: a folder the root is in.
    EPlace PlaceOf(const std::string& recorded) const
    {
        if (IsAtOrBelow(recorded, m_strRoot))
            return EPlace::Inside;
        return IsAtOrBelow(m_strRoot, recorded) ? EPlace::Above : EPlace::Outside;
    }
    // The rebuilt tree's path, from the folder it is in, of an entry Inside; of the tree itself for one Above.
    std::string Mapped(const std::string& recorded) const
    {
        return PlaceOf(recorded) == EPlace::Inside ? m_strTargetName + recorded.substr(m_strRoot.size()) : m_strTargetName;
    }
    const std::string& Root() const { return m_strRoot; }

private:
    std::string m_strRoot;
    std::string m_strTargetName;
};

// Why the folder an entry is in could not be opened; 0 for one simply not there (a run stopped before it
// was made, or one of ours above is a file now, leaves the entry out).
int MissingFolderError(const CEntryBelow& entry)
{
    const int error = entry.FolderError();
    return error == ENOENT || error == ENOTDIR ? 0 : error;
}

// The entry's path for the mirror, through the folder it is in as found just now.
std::string MirrorPathOf(const CEntryBelow& entry)
{
    return JoinPath("/proc/self/fd/" + std::to_string(entry.Folder()), entry.Name());
}

// Runs change on entry, then gives the folder it is in back its times: what the rebuild does there is
// not a change of the copy's.
template <class Change> int KeepingFolderTimes(const CEntryBelow& entry, Change change)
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
int GiveBackAttributes(const CEntryBelow& entry, const CVersionRecord::CAttributes& attributes)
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

// Puts back, in entry of the rebuilt tree, what a run set aside as its versions hold it at relative (below
// the run's folder keptFd).
void PutBack(const CEntryBelow& entry, int keptFd, const std::string& relative, CCopyMonitor& monitor,
             CMirrorResult* result)
{
    KeepingFolderTimes(entry, [&] {
        RemoveTreeAt(SystemCalls(), entry.Folder(), entry.Name());
        if (const CEntryBelow version(keptFd, relative); version.IsThere())
            result->Add(CTreeMirror(monitor).Mirror(MirrorPathOf(version), MirrorPathOf(entry)));
        return 0;
    });
}

// Undoes run on the rebuilt tree (in the folder targetParentFd), in the order it did its work backwards:
// what it changed of an entry's attributes is given back after what it put in or took out.
void Undo(const CVersionRunInfo& run, const std::string& versions, int targetParentFd, const CRebuiltScope& scope,
          CCopyMonitor& monitor, CMirrorResult* result)
{
    using EPlace = CRebuiltScope::EPlace;
    for (const std::string& created : run.record.created) {
        if (scope.PlaceOf(created) == EPlace::Outside)
            continue;
        const CEntryBelow entry(targetParentFd, scope.Mapped(created));
        const int error = entry.FolderIsOpen() ? KeepingFolderTimes(entry, [&entry] {
            return RemoveTreeAt(SystemCalls(), entry.Folder(), entry.Name());
        })
                                                : MissingFolderError(entry);
        if (error != 0)
            result->AddFailure(error, scope.Mapped(created));
    }
    const CFd kept(OpenFolder(JoinPath(versions, run.strStamp)));
    // Versions dropped as needless are decided by a run undone after this one.
    const std::set<std::string> dropped(run.record.dropped.begin(), run.record.dropped.end());
    for (const std::string& setAside : run.record.setAside) {
        const EPlace place = scope.PlaceOf(setAside);
        // Written down, then the run stopped before it was moved: it stayed in its place.
        if (place == EPlace::Outside || dropped.contains(setAside) || !kept.IsOpen() ||
            !CEntryBelow(kept.Get(), setAside).IsThere())
            continue;
        // The folders above it were folders when the run set it aside: found so, step by step, the path
        // below is theirs (nothing but the rebuild writes in the rebuilt tree).
        const CEntryBelow entry(targetParentFd, scope.Mapped(setAside));
        if (!entry.FolderIsOpen()) {
            result->AddFailure(entry.FolderError(), scope.Mapped(setAside));
            continue;
        }
        // Where a folder above the entry rebuilt was set aside, the entry is as that folder's version holds it.
        PutBack(entry, kept.Get(), place == EPlace::Inside ? setAside : scope.Root(), monitor, result);
    }
    for (const CVersionRecord::CAttributes& attributes : run.record.attributes) {
        if (scope.PlaceOf(attributes.strPath) != EPlace::Inside)
            continue;
        const CEntryBelow entry(targetParentFd, scope.Mapped(attributes.strPath));
        const int error = entry.FolderIsOpen() ? GiveBackAttributes(entry, attributes) : MissingFolderError(entry);
        if (error != 0)
            result->AddFailure(error, scope.Mapped(attributes.strPath));
    }
}

} // namespace

CMirrorResult RebuildAsOf(const std::string& copyPath, const std::string& stamp, const std::string& target,
                          CCopyMonitor& monitor)
{
    return RebuildAsOf(copyPath, stamp, std::string(), target, monitor);
}

CMirrorResult RebuildAsOf(const std::string& copyPath, const std::string& stamp, const std::string& below,
                          const std::string& target, CCopyMonitor& monitor)
{
    CMirrorResult result;
    const CFd targetParent(OpenFolder(ParentFolder(target)));
    const CFd copyParent(OpenFolder(ParentFolder(copyPath)));
    if (!targetParent.IsOpen() || !copyParent.IsOpen()) {
        result.AddFailure(errno, targetParent.IsOpen() ? copyPath : target);
        return result;
    }
    const std::string copyName(LastPathComponent(copyPath));
    const CRebuiltScope scope(below.empty() ? copyName : JoinPath(copyName, below), std::string(LastPathComponent(target)));
    if (const CEntryBelow present(copyParent.Get(), scope.Root()); present.IsThere()) {
        CMirrorOptions options;
        options.bLeaveOutLeftovers = true;
        result = CTreeMirror(monitor, options).Mirror(MirrorPathOf(present), target);
    }
    std::vector<CVersionRunInfo> runs;
    if (const int error = ListVersionRuns(SystemCalls(), copyPath, &runs); error != 0) {
        result.AddFailure(error, VersionsFolderOf(copyPath));
        return result;
    }
    // Each later backup undone, newest first.
    for (auto run = runs.rbegin(); run != runs.rend() && run->strStamp > stamp && result.bSucceeded; ++run)
        Undo(*run, VersionsFolderOf(copyPath), targetParent.Get(), scope, monitor, &result);
    return result;
}
