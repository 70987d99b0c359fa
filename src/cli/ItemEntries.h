#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "store/ProfileFile.h"

// A path as the folder trees give it, and items hold it: absolute, without "." or "..", a folder's without
// its trailing separator.
std::string TreePath(const std::string& typed);

// Where path (a tree path) lies in item: "" for the item's original itself, the rest of the path below it for an entry
// inside it, nothing when it is neither.
std::optional<std::string> PathBelowOriginal(const CProfileItem& item, const std::string& path);

// One entry of a profile's items named on the command line: the item it is found in (its first, where
// items nest), and its path below the item's original.
struct CItemEntry
{
    CProfileItem item;
    std::string strBelow;

    std::string Original() const;
    std::string InCopy() const;
};

// Each of paths (as typed) as an entry of one of items. Returns kExitOk, or kExitUsage once err was told which path
// is neither an item of the profile nor inside one.
int FindItemEntries(const std::vector<CProfileItem>& items, const std::vector<std::string>& paths,
                    const std::string& profile, std::vector<CItemEntry>* entries, std::ostream& err);
// What err is told of a path that is neither an item of the profile nor inside one.
void TellNotAnEntry(const std::string& path, const std::string& profile, std::ostream& err);
