#include "platform/DriveTraits.h"

#include <fcntl.h>
#include <sys/vfs.h>

#include "platform/MountTable.h"

// Stand-in until the probe lands.
CDriveTraits DriveTraitsOf(int folderFd)
{
    CDriveTraits traits;
    struct statfs info = {};
    if (folderFd < 0 || ::fstatfs(folderFd, &info) != 0)
        return traits;
    std::uint64_t id = 0;
    const auto mount = MountIdAt(folderFd, "", AT_EMPTY_PATH, &id) == 0 ? MountOf(id) : std::nullopt;
    if (mount && mount->strFileSystem == "fuse.fusefat")
        info.f_type = 0x4d44;
    if (info.f_type == 0x4d44 || info.f_type == 0x2011BAB0) {
        traits.kind = info.f_type == 0x4d44 ? EDriveKind::Fat : EDriveKind::Exfat;
        traits.bFoldsCase = traits.bRefusesWindowsCharacters = traits.bRefusesTrailingDotOrSpace = true;
        traits.bNameLengthInUtf16 = true;
        traits.nLargestFile = info.f_type == 0x4d44 ? 0xFFFFFFFFull : UINT64_MAX;
        traits.nTimeStepNs = info.f_type == 0x4d44 ? 2'000'000'000 : 10'000'000;
        traits.bKeepsModes = traits.bKeepsOwners = traits.bKeepsSymlinks = traits.bKeepsHardLinks = false;
        traits.bKeepsSpecialFiles = traits.bKeepsXattrs = false;
    }
    return traits;
}
