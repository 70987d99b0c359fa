#pragma once

#include <cstdint>

// What a mirror did to the copy's files: what a run's summary adds up.
struct CMirrorCounts
{
    std::uint64_t nCreated = 0;  // files that were not there
    std::uint64_t nReplaced = 0; // files written over an older version
    std::uint64_t nKept = 0;     // files that matched and were left
    std::uint64_t nRemoved = 0;  // entries the source no longer has, each a whole tree
    std::uint64_t nBytesWritten = 0;
    // A plan's only, of a backup that keeps versions: the entries it would set aside among them (replaced
    // or removed, each a whole tree), and the room they take on the copy's drive.
    std::uint64_t nSetAside = 0;
    std::uint64_t nSetAsideBytes = 0;
    // Entries the profile's exclusions left out on either side, each a whole tree: never walked into,
    // never copied, never removed.
    std::uint64_t nLeftOut = 0;
    // Entries of the source with extended attributes (ACLs among them) that the copy's drive cannot keep
    // (another machine's over SFTP, a FAT drive): said, not silently dropped.
    std::uint64_t nAttributesNotKept = 0;

    CMirrorCounts& operator+=(const CMirrorCounts& other);
    // Nothing was written or removed: the copy was already up to date.
    bool IsUnchanged() const { return nCreated == 0 && nReplaced == 0 && nRemoved == 0; }
};
