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

// Makes a tree that lies on the target's side as the copy was, from the copy and its versions on the
// copy's side.
class CRebuild
{
public:
    CRebuild(const CRunSide& copy, const CRunSide& target, int targetParentFd, const CRebuiltScope& scope,
             CCopyMonitor& monitor, CMirrorResult* result)
        : m_copy(copy), m_target(target), m_nTargetParentFd(targetParentFd), m_scope(scope), m_monitor(monitor),
          m_pResult(result)
    {
    }

    // Mirrors the entry of the copy onto the target's path to.
    CMirrorResult Mirror(const CEntryBelow& from, const std::string& to, CMirrorOptions options = {}) const
    {
        options.pSourceCalls = m_copy.pCalls;
        options.pDestinationCalls = m_target.pCalls;
        return CTreeMirror(m_monitor, options).Mirror(m_copy.pCalls->EntryPath(from.Folder(), from.Name()), to);
    }

    // Undoes run on the rebuilt tree, in the order it did its work backwards: what it changed of an
    // entry's attributes is given back after what it put in or took out.
    void Undo(const CVersionRunInfo& run, const std::string& versions) const;

private:
    // Runs change on entry, then gives the folder it is in back its times: what the rebuild does there is
    // not a change of the copy's.
    template <class Change> int KeepingFolderTimes(const CEntryBelow& entry, Change change) const
    {
        struct stat before = {};
        const bool known = m_target.pCalls->Fstat(entry.Folder(), &before) == 0;
        const int error = change();
        if (known) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            m_target.pCalls->Futimens(entry.Folder(), times);
        }
        return error;
    }
    int RemoveFromTarget(const CEntryBelow& entry) const
    {
        return RemoveTreeAt(*m_target.pCalls, entry.Folder(), entry.Name());
    }
    CEntryBelow InTarget(const std::string& recorded) const
    {
        return CEntryBelow(m_nTargetParentFd, m_scope.Mapped(recorded), *m_target.pCalls);
    }
    int GiveBackAttributes(const CEntryBelow& entry, const CVersionRecord::CAttributes& attributes) const;
    void PutBack(const CEntryBelow& entry, int keptFd, const std::string& relative) const;

    const CRunSide& m_copy;
    const CRunSide& m_target;
    int m_nTargetParentFd;
    const CRebuiltScope& m_scope;
    CCopyMonitor& m_monitor;
    CMirrorResult* m_pResult;
};

// Gives entry the mode, owner and times a run found it with, where it is of the same kind.
int CRebuild::GiveBackAttributes(const CEntryBelow& entry, const CVersionRecord::CAttributes& attributes) const
{
    CSystemCalls& calls = *m_target.pCalls;
    const char* name = entry.Name().c_str();
    struct stat now = {};
    if (calls.FstatAt(entry.Folder(), name, &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if ((now.st_mode & S_IFMT) != (attributes.nMode & S_IFMT))
        return 0;
    if (!S_ISLNK(now.st_mode) && calls.FchmodAt(entry.Folder(), name, attributes.nMode & 07777) != 0)
        return errno;
    // Another machine's server keeps or refuses the owner itself.
    if (::geteuid() == 0 || m_target.bRemote)
        calls.FchownAt(entry.Folder(), name, attributes.nUid, attributes.nGid);
    const timespec times[2] = {attributes.atime, attributes.mtime};
    return calls.UtimensAt(entry.Folder(), name, times) == 0 ? 0 : errno;
}

// Puts back, in entry of the rebuilt tree, what a run set aside as its versions hold it at relative (below
// the run's folder keptFd).
void CRebuild::PutBack(const CEntryBelow& entry, int keptFd, const std::string& relative) const
{
    KeepingFolderTimes(entry, [&] {
        RemoveFromTarget(entry);
        if (const CEntryBelow version(keptFd, relative, *m_copy.pCalls); version.IsThere())
            m_pResult->Add(Mirror(version, m_target.pCalls->EntryPath(entry.Folder(), entry.Name())));
        return 0;
    });
}

void CRebuild::Undo(const CVersionRunInfo& run, const std::string& versions) const
{
    using EPlace = CRebuiltScope::EPlace;
    for (const std::string& created : run.record.created) {
        if (m_scope.PlaceOf(created) == EPlace::Outside)
            continue;
        const CEntryBelow entry = InTarget(created);
        const int error = entry.FolderIsOpen() ? KeepingFolderTimes(entry, [&] { return RemoveFromTarget(entry); })
                                                : MissingFolderError(entry);
        if (error != 0)
            m_pResult->AddFailure(error, m_scope.Mapped(created));
    }
    const CFd kept(OpenFolder(JoinPath(versions, run.strStamp), *m_copy.pCalls), *m_copy.pCalls);
    // Versions dropped as needless are decided by a run undone after this one.
    const std::set<std::string> dropped(run.record.dropped.begin(), run.record.dropped.end());
    for (const std::string& setAside : run.record.setAside) {
        const EPlace place = m_scope.PlaceOf(setAside);
        // Written down, then the run stopped before it was moved: it stayed in its place.
        if (place == EPlace::Outside || dropped.contains(setAside) || !kept.IsOpen() ||
            !CEntryBelow(kept.Get(), setAside, *m_copy.pCalls).IsThere())
            continue;
        // The folders above it were folders when the run set it aside: found so, step by step, the path
        // below is theirs (nothing but the rebuild writes in the rebuilt tree).
        const CEntryBelow entry = InTarget(setAside);
        if (!entry.FolderIsOpen()) {
            m_pResult->AddFailure(entry.FolderError(), m_scope.Mapped(setAside));
            continue;
        }
        // Where a folder above the entry rebuilt was set aside, the entry is as that folder's version holds it.
        PutBack(entry, kept.Get(), place == EPlace::Inside ? setAside : m_scope.Root());
    }
    for (const CVersionRecord::CAttributes& attributes : run.record.attributes) {
        if (m_scope.PlaceOf(attributes.strPath) != EPlace::Inside)
            continue;
        const CEntryBelow entry = InTarget(attributes.strPath);
        const int error = entry.FolderIsOpen() ? GiveBackAttributes(entry, attributes) : MissingFolderError(entry);
        if (error != 0)
            m_pResult->AddFailure(error, m_scope.Mapped(attributes.strPath));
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
    return RebuildAsOf(LocalSide(copyPath), stamp, below, LocalSide(target), monitor);
}

CMirrorResult RebuildAsOf(const CRunSide& copy, const std::string& stamp, const std::string& below,
                          const CRunSide& target, CCopyMonitor& monitor)
{
    CMirrorResult result;
    const CFd targetParent(OpenFolder(ParentFolder(target.strPath), *target.pCalls), *target.pCalls);
    const CFd copyParent(OpenFolder(ParentFolder(copy.strPath), *copy.pCalls), *copy.pCalls);
    if (!targetParent.IsOpen() || !copyParent.IsOpen()) {
        result.AddFailure(errno, targetParent.IsOpen() ? copy.strPath : target.strPath);
        return result;
    }
    const std::string copyName(LastPathComponent(copy.strPath));
    const std::string targetName(LastPathComponent(target.strPath));
    const CRebuiltScope scope(below.empty() ? copyName : JoinPath(copyName, below), targetName);
    const CRebuild rebuild(copy, target, targetParent.Get(), scope, monitor, &result);
    if (const CEntryBelow present(copyParent.Get(), scope.Root(), *copy.pCalls); present.IsThere()) {
        CMirrorOptions options;
        options.bLeaveOutLeftovers = true;
        result = rebuild.Mirror(present, target.strPath, options);
    }
    std::vector<CVersionRunInfo> runs;
    if (const int error = ListVersionRuns(*copy.pCalls, copy.strPath, &runs); error != 0) {
        result.AddFailure(error, VersionsFolderOf(copy.strPath));
        return result;
    }
    // Each later backup undone, newest first.
    for (auto run = runs.rbegin(); run != runs.rend() && run->strStamp > stamp && result.bSucceeded; ++run)
        rebuild.Undo(*run, VersionsFolderOf(copy.strPath));
    return result;
}
