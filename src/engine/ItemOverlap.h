#pragma once

#include <string>
#include <vector>

#include "store/ProfileFile.h"

enum class EOverlap
{
    None,
    Same,                    // both paths name one entry
    DestinationInsideSource, // copying would copy the copy into itself
    SourceInsideDestination, // making the copy would remove the source
};

// How an item's two paths relate on disk. Compares real identities (device and inode of each folder
// up to the root, links and ".." resolved), so no spelling of a path can hide an overlap.
EOverlap FindOverlap(const std::string& source, const std::string& destination);

// The first of items whose to path is toPath, lies inside it or holds it, or -1: copies of two such
// items would overwrite one another. Links and ".." in the part of a path that exists are resolved,
// so no spelling can hide a shared copy; the rest of a path, not made yet, is compared as written.
int FindSharedDestination(const std::vector<CProfileItem>& items, const std::string& toPath);

// For each to path of a profile, in order, the index of the first earlier one it shares its copy with
// (as above), or -1.
std::vector<int> FindSharedDestinations(const std::vector<std::string>& toPaths);
