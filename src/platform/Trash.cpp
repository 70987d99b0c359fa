#include "platform/Trash.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CClock.h"
#include "platform/CFd.h"
#include "platform/DiskUse.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/SystemCalls.h"
#include "platform/TrashInfo.h"

namespace {

// The folder at the top of the volume path is on: the highest folder above it on the same device.
std::string TopOfVolume(const std::string& path, dev_t device)
{
    std::string top = ParentFolder(path);
    for (;;) {
        if (top == "/")
            return top;
        const std::string above = ParentFolder(top);
        struct stat st = {};
        if (::stat(above.c_str(), &st) != 0 || st.st_dev != device)
            return top;
        top = above;
    }
}

bool IsFolderOnDevice(const std::string& path, dev_t device)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device;
}

// Whether path, or the nearest folder above it that exists, is on the device.
bool WouldBeOnDevice(std::string path, dev_t device)
{
    struct stat st = {};
    while (::stat(path.c_str(), &st) != 0 && path != "/")
        path = ParentFolder(path);
    return st.st_dev == device;
}

// Makes folder/files and folder/info, owner only; true when both are there.
bool MakeTrash(const std::string& folder)
{
    CreateFolderPath(folder + "/files", 0700);
    CreateFolderPath(folder + "/info", 0700);
    struct stat files = {};
    struct stat info = {};
    return ::stat((folder + "/files").c_str(), &files) == 0 && S_ISDIR(files.st_mode) &&
           ::stat((folder + "/info").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The trash an entry of this device goes to, made when missing; empty when the volume has none.
std::string TrashFor(const std::string& path, dev_t device, const std::string& homeTrash, std::string* pathBase)
{
    pathBase->clear();
    if (WouldBeOnDevice(homeTrash, device))
        return MakeTrash(homeTrash) && IsFolderOnDevice(homeTrash, device) ? homeTrash : std::string();
    const std::string top = TopOfVolume(path, device);
    const std::string uid = std::to_string(::getuid());
    *pathBase = top;
    // The administrator's shared trash counts only when it is a real, sticky folder.
    const std::string shared = WithTrailingSeparator(top) + ".Trash";
    struct stat st = {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0 &&
        MakeTrash(shared + "/" + uid))
        return shared + "/" + uid;
    const std::string own = WithTrailingSeparator(top) + ".Trash-" + uid;
    return MakeTrash(own) && IsFolderOnDevice(own, device) ? own : std::string();
}

// Creates info/NAME.trashinfo under the first free name: the info file claims the name.
int ClaimName(const std::string& trash, const std::string& wanted, const std::string& info, std::string* name)
{
    for (int n = 1; n < 10000; ++n) {
        *name = TrashEntryName(wanted, static_cast<std::uint64_t>(n));
        const std::string infoPath = trash + "/info/" + *name + ".trashinfo";
        CFd fd(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.IsOpen()) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        if (CallWrite(fd.Get(), info.data(), info.size()) != static_cast<ssize_t>(info.size()) ||
            CallFsync(fd.Get()) != 0 || fd.Close() != 0) {
            const int error = errno;
            ::unlink(infoPath.c_str());
            return error;
        }
        return 0;
    }
    return EEXIST;
}

} // namespace

std::string HomeTrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return WithTrailingSeparator(data) + "Trash";
    const char* home = std::getenv("HOME");
    return WithTrailingSeparator(home != nullptr ? home : "/") + ".local/share/Trash";
}

CTrashed MoveToTrash(const std::string& path, const std::string& homeTrash, const CClock& clock)
{
    return MoveToTrashAt(AT_FDCWD, path, path, homeTrash, clock);
}

int MakeTrashFor(const std::string& path, const std::string& homeTrash)
{
    std::string existing = path;
    struct stat st = {};
    while (::lstat(existing.c_str(), &st) != 0 && existing != "/")
        existing = ParentFolder(existing);
    std::string pathBase;
    return TrashFor(existing, st.st_dev, homeTrash, &pathBase).empty() ? EXDEV : 0;
}

CTrashed MoveToTrashAt(int dirFd, const std::string& name, const std::string& path, const std::string& homeTrash,
                       const CClock& clock)
{
    CTrashed trashed;
    struct stat entry = {};
    if (::fstatat(dirFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        trashed.nError = errno;
        return trashed;
    }
    std::string pathBase;
    trashed.strTrashFolder = TrashFor(path, entry.st_dev, homeTrash, &pathBase);
    if (trashed.strTrashFolder.empty()) {
        trashed.nError = EXDEV;
        return trashed;
    }
    // A trash at the top of a volume names its entries relative to that top, so the volume can move.
    std::string original = path;
    if (!pathBase.empty() && pathBase != "/")
        original = path.substr(pathBase.size() + 1);
    const std::string info = TrashInfoText(original, clock.Now());
    if (const int error =
            ClaimName(trashed.strTrashFolder, std::string(LastPathComponent(path)), info, &trashed.strName);
        error != 0) {
        trashed.nError = error;
        return trashed;
    }
    const std::string infoPath = trashed.strTrashFolder + "/info/" + trashed.strName + ".trashinfo";
    const std::uint64_t folderBytes = S_ISDIR(entry.st_mode) ? DiskUseAt(dirFd, name) : 0;
    const std::string inTrash = trashed.strTrashFolder + "/files/" + trashed.strName;
    if (CallRenameAt(dirFd, name.c_str(), AT_FDCWD, inTrash.c_str(), 0) != 0) {
        trashed.nError = errno;
        ::unlink(infoPath.c_str());
        return trashed;
    }
    // The size cache spares a file manager a walk of every trashed folder; a cache it cannot append to
    // is only slower to read, so its failure does not undo the trashing.
    if (S_ISDIR(entry.st_mode)) {
        struct stat infoStat = {};
        ::stat(infoPath.c_str(), &infoStat);
        const std::string line = DirectorySizesLine(folderBytes, infoStat.st_mtim.tv_sec, trashed.strName);
        const CFd cache(::open((trashed.strTrashFolder + "/directorysizes").c_str(),
                               O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (cache.IsOpen())
            CallWrite(cache.Get(), line.data(), line.size());
    }
    return trashed;
}
