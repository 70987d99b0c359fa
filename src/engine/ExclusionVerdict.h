#pragma once

#include <string>

#include "engine/ExclusionRules.h"

// What decides whether an entry of an item is copied: the rule line that matches it, or one that leaves
// out a folder above it (never walked into), or a cache directory tag in such a folder.
struct CExclusionVerdict
{
    bool bLeftOut = false;
    int nLine = 0;           // the deciding rule's line (from 1); 0 for none
    std::string strFolder;   // a folder above the entry that is left out, below the item's root; empty: the entry's own
    bool bCacheTag = false;  // that folder is left out for its cache directory tag
    bool bNoDump = false;    // that entry is left out for its nodump mark (chattr +d)
};

// The verdict on the entry at relative (below the item whose original is root; "" for the original itself,
// never left out). The entry and the folders above it are looked at on disk, for their kind, cache
// directory tags and nodump marks.
CExclusionVerdict JudgeEntry(const CExclusionRules& rules, const std::string& root, const std::string& relative);
