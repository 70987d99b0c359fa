#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/CSystemCalls.h"

struct CFolderEntry
{
    std::string strName; // the name on disk: bytes, which need not be UTF-8
    bool bFolder;        // a folder, or a symbolic link that leads to one
};

// Hands batch the entries of the folder at path on the side of calls, a few at a time as they are read,
// so that a slow folder (another machine's, a network drive's) shows its first entries early. Returns 0
// or errno; entries handed before a failure stay handed.
int ReadFolderEntries(CSystemCalls& calls, const std::string& path,
                      const std::function<void(std::vector<CFolderEntry>&&)>& batch);
