#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The mounts this process sees, from /proc/self/mountinfo. The kernel knows each mount by an id of its
// own: a bind mount is a mount apart, with its own id and mount point, even on a device that another
// mount shows as well, so an entry's mount says more than its device does.

struct CMount
{
    std::uint64_t nId = 0;
    std::string strMountPoint;
    std::string strFileSystem; // "ext4", "vfat", "fuse.fusefat", "fuseblk"
    std::string strSource;     // the device ("/dev/sdb1"), an image, or whatever the file system names
    std::string strOptions;    // the file system's own options ("rw,uid=1000,fmask=0022")
};

// The mounts the text of a mountinfo file lists, in its order.
std::vector<CMount> ParseMountInfo(const std::string& text);

// The mount with this id now, if there is one.
std::optional<CMount> MountOf(std::uint64_t id);
// Where the mount with this id is mounted now; empty when no mount has that id.
std::string MountPointOf(std::uint64_t id);

// The id of the mount the entry name in dirFd is on, flags as statx takes them (AT_SYMLINK_NOFOLLOW,
// AT_EMPTY_PATH with an empty name for dirFd itself), and the entry's type bits when mode is given. An
// entry that is itself a mount point is on its own mount. Returns 0 or errno (ENOSYS before Linux 5.8,
// which does not tell).
int MountIdAt(int dirFd, const char* name, int flags, std::uint64_t* id, mode_t* mode = nullptr);

// A field of /proc/self/mounts or mountinfo as it was before blanks, tabs, newlines and backslashes were
// written as octal escapes.
std::string UnescapeMountField(const std::string& field);
