#include "platform/DriveIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/MountTable.h"

namespace {

// The UUID udev found on the block device with this number, if any.
std::string UuidOfDevice(dev_t device)
{
    const CFd byUuid(OpenFolder("/dev/disk/by-uuid"));
    if (!byUuid.IsOpen())
        return {};
    int error = 0;
    for (const std::string& uuid : ListFolderNames(byUuid.Get(), &error)) {
        struct stat st = {};
        if (::fstatat(byUuid.Get(), uuid.c_str(), &st, 0) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device)
            return uuid;
    }
    return {};
}

} // namespace

std::string DriveIdentityOf(int folderFd)
{
    struct stat folder = {};
    if (::fstat(folderFd, &folder) != 0)
        return {};
    if (std::string uuid = UuidOfDevice(folder.st_dev); !uuid.empty())
        return "uuid:" + uuid;
    std::uint64_t mountId = 0;
    const std::optional<CMount> mount =
        MountIdAt(folderFd, "", AT_EMPTY_PATH, &mountId) == 0 ? MountOf(mountId) : std::nullopt;
    if (!mount)
        return "device:" + std::to_string(folder.st_dev);
    // A drive through FUSE has a device number of its own; its source is the real device.
    struct stat source = {};
    if (::stat(mount->strSource.c_str(), &source) == 0 && S_ISBLK(source.st_mode)) {
        if (std::string uuid = UuidOfDevice(source.st_rdev); !uuid.empty())
            return "uuid:" + uuid;
    }
    // A source that is no path ("tmpfs", "fusefat") tells no two such mounts apart; where they are does.
    if (mount->strSource.empty() || mount->strSource.front() != '/')
        return "mount:" + mount->strFileSystem + " " + mount->strSource + " at " + mount->strMountPoint;
    return "mount:" + mount->strFileSystem + " " + mount->strSource;
}
