#pragma once

#include <string>

#include "platform/FileSystem.h"

// The entry at an item's to path is of another kind than its source (a folder against a file or a link,
// or the other way round): copying would replace it, and with it everything it holds.
struct CKindClash
{
    std::string strSource;
    ERootKind sourceKind = ERootKind::Missing;
    std::string strDestination;
    ERootKind destinationKind = ERootKind::Missing;

    bool operator==(const CKindClash&) const = default;
};

// "folder", "file" or "link": an entry at an item's root, in a word.
const char* KindName(ERootKind kind);
