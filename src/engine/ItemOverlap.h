#pragma once

#include <string>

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
