#pragma once

#include <cstdint>
#include <string>

#include "platform/CSystemCalls.h"

// What the entry name in the folder dirFd takes on disk, in bytes, with everything below it when it is a
// folder: the blocks of each entry (st_blocks * 512), each file with several hard links counted once, as
// `du -B1` counts. The walk keeps no stack and few descriptors, so any depth is counted; it stays on the
// entry's own device, and what cannot be read counts nothing. The entry is read through calls.
std::uint64_t DiskUseAt(int dirFd, const std::string& name, CSystemCalls& calls = SystemCalls());
