#pragma once

#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "engine/Difference.h"

// Checks that the files of a copy share their data as those of the original do, within one item: two names
// of one file in the original are two names of one file in the copy, and two files stay two. Each side's
// files are grouped by the first path at which the walk met them; a file with one name is a group of its own
// and costs nothing to remember.
class CHardLinkMatch
{
public:
    // A file of the original and its copy at path (both regular files), met in the same order on both sides.
    // Adds a "hard link" difference when the copy's group is not the original's.
    void Compare(const struct stat& a, const struct stat& b, const std::string& path,
                 std::vector<CDifference>& differences);

private:
    using CGroups = std::map<std::pair<dev_t, ino_t>, std::string>;

    // The first path met of the file st, path itself when it is the first or the only one.
    static std::string FirstName(CGroups& groups, const struct stat& st, const std::string& path);

    CGroups m_original;
    CGroups m_copy;
};
