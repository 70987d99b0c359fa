/*
 * Finds and opens the trash folder for the home folder or for a mounted volume, opening each step
 * by descriptor relative to the step before. A volume trash tries the shared sticky .Trash/uid
 * first, then .Trash-uid; either is accepted only when the current user owns it. Each place
 * records the device and inode of the folders it rests on in guarded.
 */
#include "platform/TrashPlaces.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/MountTable.h"
#include "platform/Paths.h"
#include "platform/CSystemCalls.h"

namespace {

int OpenFolderFollowingAt(int dirFd, const std::string& name, CSystemCalls& calls)
{
    // This open has no O_NOFOLLOW, so a link at name is followed; it is used only for the home
    // trash.
    return calls.OpenAt(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
}

CFd OpenOrMakeFolderWith(CSystemCalls& calls, int dirFd, const std::string& name,
                         int (*open)(int, const std::string&, CSystemCalls&))
{
    CFd folder(open(dirFd, name, calls), calls);
    // The folder is made only when the open failed because name was missing. EEXIST, when another
    // process made it meanwhile, still leads to a second open. Any other error leaves the folder
    // closed.
    if (!folder.IsOpen() && errno == ENOENT && (calls.MkdirAt(dirFd, name.c_str(), 0700) == 0 || errno == EEXIST))
        folder.Reset(open(dirFd, name, calls));
    return folder;
}

bool IsOwnFolder(int fd, struct stat* st)
{
    return ::fstat(fd, st) == 0 && st->st_uid == ::getuid();
}

CTrashPlace SharedTrash(CSystemCalls& calls, int topFd, const std::string& top, const std::string& uid)
{
    const CFd shared(OpenFolderAt(topFd, ".Trash"));
    struct stat sharedStat = {};
    // The shared folder counts only when its sticky bit is set; otherwise the volume falls back to
    // .Trash-uid.
    if (!shared.IsOpen() || ::fstat(shared.Get(), &sharedStat) != 0 || (sharedStat.st_mode & S_ISVTX) == 0)
        return {};
    CTrashPlace place;
    place.trash = OpenOrMakeFolder(calls, shared.Get(), uid);
    struct stat st = {};
    // A uid folder owned by another user is refused, so OpenVolumeTrash falls back to OwnTrash.
    if (!place.trash.IsOpen() || !IsOwnFolder(place.trash.Get(), &st))
        return {};
    place.strPath = WithTrailingSeparator(top) + ".Trash/" + uid;
    place.strTop = top;
    // Both the uid folder and the shared .Trash holding it are recorded.
    place.guarded = {{st.st_dev, st.st_ino}, {sharedStat.st_dev, sharedStat.st_ino}};
    return place;
}

CTrashPlace OwnTrash(CSystemCalls& calls, int topFd, const std::string& top, const std::string& uid)
{
    const std::string name = ".Trash-" + uid;
    CTrashPlace place;
    place.trash = OpenOrMakeFolder(calls, topFd, name);
    struct stat st = {};
    if (!place.trash.IsOpen() || !IsOwnFolder(place.trash.Get(), &st))
        return {};
    place.strPath = WithTrailingSeparator(top) + name;
    place.strTop = top;
    place.guarded = {{st.st_dev, st.st_ino}};
    return place;
}

} // namespace

CFd OpenOrMakeFolder(CSystemCalls& calls, int dirFd, const std::string& name)
{
    return OpenOrMakeFolderWith(calls, dirFd, name, OpenFolderAt);
}

CTrashPlace OpenHomeTrash(CSystemCalls& calls, const std::string& path)
{
    // The folder the home trash is in is the person's data folder, made as the program makes its own.
    const std::string parentPath = ParentFolder(path);
    // The result is ignored; a failure shows up as OpenFolder failing below.
    CreateFolderPath(parentPath, 0700);
    const CFd parent(OpenFolder(parentPath));
    if (!parent.IsOpen())
        return {};
    CTrashPlace place;
    place.trash = OpenOrMakeFolderWith(calls, parent.Get(), std::string(LastPathComponent(path)), OpenFolderFollowingAt);
    struct stat st = {};
    if (!place.trash.IsOpen() || ::fstat(place.trash.Get(), &st) != 0)
        return {};
    place.strPath = path;
    place.guarded = {{st.st_dev, st.st_ino}};
    return place;
}

CTrashPlace OpenVolumeTrash(CSystemCalls& calls, std::uint64_t mountId)
{
    const std::string top = MountPointOf(mountId);
    const CFd topFd(top.empty() ? -1 : OpenFolder(top));
    std::uint64_t opened = 0;
    // A mount stacked on the top since hides the volume's own top: its trash cannot be reached.
    if (!topFd.IsOpen() || MountIdAt(topFd.Get(), "", AT_EMPTY_PATH, &opened) != 0 || opened != mountId)
        return {};
    const std::string uid = std::to_string(::getuid());
    CTrashPlace shared = SharedTrash(calls, topFd.Get(), top, uid);
    // Any failure of the shared trash (missing, not sticky, or not ours) falls back to the
    // volume's own .Trash-uid.
    return shared.trash.IsOpen() ? std::move(shared) : OwnTrash(calls, topFd.Get(), top, uid);
}
