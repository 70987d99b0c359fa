#pragma once

#include <string>
#include <vector>

struct CFolderEntry
{
    std::string strName; // the name on disk: bytes, which need not be UTF-8
    bool bFolder;        // a folder, or a symbolic link that leads to one
};

// The entries of a folder in the order a file manager lists them, the order a person searches in:
// folders first, then the rest; in each group by a case-insensitive, number-aware comparison of the
// names, those starting with a dot after the others. None when the folder cannot be read.
std::vector<CFolderEntry> ListFolderEntries(const std::string& folder);
