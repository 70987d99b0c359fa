#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Difference.h"
#include "platform/CSystemCalls.h"

// Checks that the versions kept beside the copy at copyPath are readable and whole: every run's record
// reads; every entry a record says its run set aside is among the run's versions (but the last of a run
// that did not end: a stopped run may have written it down and never moved it); every file kept reads to
// its end; and nothing in the versions folder is left that no record names. Returns each problem as a
// difference at its path ("unreadable", "missing", "extra"), in path order; none when no versions are
// kept. Nothing is written. progress is told of each file as it is read, with the bytes read so far; the
// versions are read through calls, those of the copy's side.
std::vector<CDifference>
CheckVersions(const std::string& copyPath,
              const std::function<void(const std::string& path, std::uint64_t bytes)>& progress,
              CSystemCalls& calls = SystemCalls());
