#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One way an entry of a copy differs from its original.
struct CDifference
{
    std::string strWhat; // "missing", "extra", "kind", "size", "mode", "owner", "link", "content", "unreadable"
    std::string strPath; // the entry in the original (for "extra", where it would be in the original)
    std::string strDetail;

    bool operator==(const CDifference&) const = default;
};

// Compares a copy with its original entry by entry: kind, size, mode, owner, link targets and every
// byte of every file (read in large blocks, leaving access times alone where allowed; nothing is
// written). A link at either root is followed, as a run follows it; inside the trees links are compared
// as links. progress is told of each file as it is read, with the bytes read so far.
std::vector<CDifference>
CompareTrees(const std::string& original, const std::string& copy,
             const std::function<void(const std::string& path, std::uint64_t bytes)>& progress);
