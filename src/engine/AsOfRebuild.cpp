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

// Where an entry a run recorded (its path from the copy's own name on) lies in target.
std::string InTarget(const std::string& target, const std::string& recorded)
{
    const std::string::size_type slash = recorded.find(kSeparator);
    return slash == std::string::npos ? target : JoinPath(target, recorded.substr(slash + 1));
}

int RemoveEntry(const std::string& path)
{
    // Not there at all (a folder above it is missing, or a file): a run stopped before it was made.
    const CFd folder(OpenFolder(ParentFolder(path)));
    if (!folder.IsOpen())
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    return RemoveTreeAt(SystemCalls(), folder.Get(), std::string(LastPathComponent(path)));
}

// Runs change on the entry at path, then gives the folder it is in back its times: what the rebuild does
// there is not a change of the copy's.
template <class Change> int KeepingFolderTimes(const std::string& path, Change change)
{
    const std::string folder = ParentFolder(path);
    struct stat before = {};
    const bool known = ::lstat(folder.c_str(), &before) == 0;
    const int error = change();
    if (known) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, folder.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return error;
}

// Gives the entry at path the mode, owner and times a run found it with, where it is of the same kind.
int GiveBackAttributes(const std::string& path, const CVersionRecord::CAttributes& attributes)
{
    struct stat now = {};
    if (::lstat(path.c_str(), &now) != 0)
        return errno == ENOENT ? 0 : errno;
    if ((now.st_mode & S_IFMT) != (attributes.nMode & S_IFMT))
        return 0;
    if (!S_ISLNK(now.st_mode) && ::chmod(path.c_str(), attributes.nMode & 07777) != 0)
        return errno;
    if (::geteuid() == 0)
        ::lchown(path.c_str(), attributes.nUid, attributes.nGid);
    const timespec times[2] = {attributes.atime, attributes.mtime};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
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
    // Each later backup undone, newest first, in the order it did its work backwards: what it changed
    // of an entry's attributes is given back after what it put in or took out.
    for (auto run = runs.rbegin(); run != runs.rend() && run->strStamp > stamp && result.bSucceeded; ++run) {
        for (const std::string& created : run->record.created) {
            const std::string to = InTarget(target, created);
            if (const int error = KeepingFolderTimes(to, [&to] { return RemoveEntry(to); }); error != 0)
                result.AddFailure(error, to);
        }
        const std::string kept = JoinPath(VersionsFolderOf(copyPath), run->strStamp);
        for (const std::string& setAside : run->record.setAside) {
            // Written down, then the run stopped before it was moved: it stayed in its place.
            struct stat version = {};
            if (::lstat(JoinPath(kept, setAside).c_str(), &version) != 0)
                continue;
            const std::string to = InTarget(target, setAside);
            KeepingFolderTimes(to, [&] {
                RemoveEntry(to);
                result.Add(CTreeMirror(monitor).Mirror(JoinPath(kept, setAside), to));
                return 0;
            });
        }
        for (const CVersionRecord::CAttributes& attributes : run->record.attributes) {
            const std::string to = InTarget(target, attributes.strPath);
            if (const int error = GiveBackAttributes(to, attributes); error != 0)
                result.AddFailure(error, to);
        }
    }
    return result;
}
