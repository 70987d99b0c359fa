#pragma once

#include <string>

// One way an entry of a copy differs from its original.
struct CDifference
{
    // "missing", "extra", "same" (the copy is the original itself), "kind", "size", "mode", "owner", "time",
    // "device", "link", "attribute", "content", "hard link", "unreadable"
    std::string strWhat;
    std::string strPath; // the entry in the original (for "extra", where it would be in the original)
    std::string strDetail;

    bool operator==(const CDifference&) const = default;
};
