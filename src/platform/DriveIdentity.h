#pragma once

#include <string>

// A name for the file system a folder lies on that stays the same when the drive is plugged in again,
// mounted elsewhere or on another machine: "uuid:1234-ABCD" where its device has a UUID, else the
// mount's type and source ("mount:fuse.ntfs-3g /home/me/stick.img"), and where it is mounted when
// the source is no path ("mount:tmpfs tmpfs at /mnt/ram"). Empty when the folder cannot be looked at.
std::string DriveIdentityOf(int folderFd);
