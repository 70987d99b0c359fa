#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "platform/CSystemCalls.h"

// What the progress window's totals count: the regular files of a tree and their bytes.
struct CTreeTotals
{
    std::uint64_t nFiles = 0;
    std::uint64_t nBytes = 0;
};

// Counts the entry name in the folder dirFd (st: its stat) and, when it is a folder, everything below it
// that a mirror goes into: neither the folder skipped (the copy's own, where it lies inside) nor a folder
// that leads back up. The walk holds openLevels descriptors at most. What cannot be read counts nothing,
// and stopped() ends the count early: the totals only inform. The tree is read through calls. An entry
// below the root that leftOut (when given) names by its folder, its path below the root, its stat and its
// nodump mark is neither counted nor gone into, as the mirror leaves it out.
using TotalsLeaveOut =
    std::function<bool(int folderFd, const std::string& relative, const struct stat& st, bool noDump)>;
CTreeTotals CountTreeTotals(int dirFd, const std::string& name, const struct stat& st, const struct stat& skipped,
                            std::size_t openLevels, const std::function<bool()>& stopped, CSystemCalls& calls,
                            const TotalsLeaveOut& leftOut = {});
