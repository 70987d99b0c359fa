#pragma once

#include <cstdint>
#include <string>

// What the file system a folder lies on can hold. Drives formatted for Windows (FAT, exFAT, NTFS) fold
// the case of names, refuse some characters and keep no POSIX modes, owners or links; a copy there must
// know it before it writes, or names collide and modes vanish without a word.
enum class EDriveKind
{
    Posix, // ext4, xfs, btrfs, tmpfs and the like: holds whatever a Linux file system holds
    Fat,
    Exfat,
    Ntfs,
    Other // a file system that was probed, not recognised
};

struct CDriveTraits
{
    EDriveKind kind = EDriveKind::Posix;
    std::string strFileSystem; // as the mount table names it ("ext4", "vfat", "fuse.fusefat", "fuseblk")
    bool bFoldsCase = false;   // "A" and "a" are one name
    // Characters a name may not hold, beside '/' and NUL: the Windows set <>:"\|?* and control characters.
    bool bRefusesWindowsCharacters = false;
    bool bRefusesTrailingDotOrSpace = false; // "report." or "notes " is refused or stored without its end
    // Windows's device names CON, PRN, AUX, NUL, COM1-9 and LPT1-9, alone or before an extension
    // ("aux.c"), are refused: NTFS mounted with windows_names, as desktops mount it.
    bool bRefusesReservedNames = false;
    std::size_t nLongestName = 255; // in bytes on a Posix drive, in UTF-16 units elsewhere
    bool bNameLengthInUtf16 = false;
    std::uint64_t nLargestFile = UINT64_MAX;
    std::int64_t nTimeStepNs = 1; // the modification time is kept in steps of this many nanoseconds
    bool bKeepsModes = true;      // a chmod is kept as given
    bool bKeepsOwners = true;     // a chown is kept (as root)
    bool bKeepsSymlinks = true;
    bool bKeepsHardLinks = true;
    bool bKeepsSpecialFiles = true; // FIFOs, sockets, devices
    bool bKeepsXattrs = true;
    // Whether a name's stat tells which names are one file (st_ino, st_nlink). Over SFTP it does not: the
    // records beside the copy say it there.
    bool bShowsLinkedNames = true;

    // Whether an entry a Posix drive holds would be written exactly: what the metadata beside a copy
    // must carry otherwise.
    bool KeepsEverything() const
    {
        return !bFoldsCase && !bRefusesWindowsCharacters && !bRefusesTrailingDotOrSpace && !bRefusesReservedNames &&
               bKeepsModes && bKeepsOwners && bKeepsSymlinks && bKeepsHardLinks && bKeepsSpecialFiles && bKeepsXattrs &&
               nTimeStepNs == 1;
    }
};
