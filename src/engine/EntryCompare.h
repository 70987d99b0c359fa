#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/Difference.h"
#include "engine/EntryRef.h"

// Adds to differences each way the copy of an entry differs from its original in what lstat and readlink
// tell: kind, size, mode, owner, modification time (to the nanosecond where both file systems keep it),
// device numbers and link target. Access and change times are not compared: a read or a copy changes them.
// original and copy are named entries, with what lstat says of each. Returns whether both are of one kind,
// so that what is in them can be compared too. Where the copy is read through its records, copyLinkTarget
// is its link's target; timeStepNs is how finely the copy's time is known.
bool CompareEntries(const CEntryRef& original, const struct stat& a, const CEntryRef& copy, const struct stat& b,
                    const std::string& path, std::vector<CDifference>& differences,
                    const std::string* copyLinkTarget = nullptr, std::int64_t timeStepNs = 1);
