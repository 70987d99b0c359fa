#pragma once

#include <string>
#include <vector>

#include "engine/Difference.h"
#include "engine/EntryRef.h"

// Adds an "attribute" difference for each extended attribute the two entries (open or named) do not share
// with the same value, in either direction: changed, only in the original or only in the copy. ACLs are
// attributes too (system.posix_acl_access, system.posix_acl_default). An entry without attributes costs one
// listxattr, least when it is open.
void CompareAttributes(const CEntryRef& original, const CEntryRef& copy, const std::string& path,
                       std::vector<CDifference>& differences);
