#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Difference.h"
#include "engine/ItemOverlap.h"
#include "platform/CSystemCalls.h"

class CExclusionRules;

struct CTreeComparison
{
    // Other than None when the copy is the original itself, lies inside it or holds it (a link or a bind
    // mount can make it so): then nothing was compared, since a tree compared with itself looks whole.
    EOverlap overlap = EOverlap::None;
    std::uint64_t nDifferences = 0;
    std::uint64_t nLeftOut = 0; // entries the exclusions left out, on either side, each a whole tree
};

// Compares a copy with its original entry by entry: everything a backup keeps (kind, size, mode, owner,
// modification time, device numbers, link targets, extended attributes with the ACLs, the hard links between
// the entries of the item) and every byte of every file, read in large blocks, leaving access times alone
// where allowed; nothing is written. A link at either root is followed, as a run follows it; inside the trees
// links are compared as links. Any depth is walked without recursion and with a few descriptors, and any
// folder a piece at a time: a folder's entries come in the order its file system lists them. progress is
// told of each file as it is read, with the bytes read so far; found is handed each difference as it is
// found, none of them kept. Each tree is read through the calls of its side.
CTreeComparison CompareTrees(const std::string& original, const std::string& copy,
                             const std::function<void(const std::string& path, std::uint64_t bytes)>& progress,
                             const std::function<void(const CDifference&)>& found,
                             CSystemCalls& originalCalls = SystemCalls(), CSystemCalls& copyCalls = SystemCalls(),
                             const CExclusionRules* rules = nullptr);
