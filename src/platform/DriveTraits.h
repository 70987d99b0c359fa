#pragma once

#include "platform/CDriveTraits.h"
#include "platform/CSystemCalls.h"


// The traits of the file system folderFd lies on: from the kernel (statfs's magic number, the mount
// table's type and options) where it tells, and otherwise from a quick probe in the folder, which
// leaves nothing behind. A folder that cannot be probed (read-only, full) is taken to hold everything:
// a run there fails on its own writes anyway.
CDriveTraits DriveTraitsOf(int folderFd);
// The same for a folder of a side, which may know its drive's traits without looking.
CDriveTraits DriveTraitsOf(int folderFd, const CSystemCalls& calls);

// What the probe alone finds in the folder, whatever the kernel says of the drive; DriveTraitsOf asks it
// where the kernel does not tell.
CDriveTraits ProbeDriveTraits(int folderFd);
