#pragma once

#include <string>
#include <vector>

// What the versions beside the copy of a file at copyPath hold, oldest first: each backup's earlier
// version of it.
std::vector<std::string> KeptVersionsOf(const std::string& copyPath);

#include <ctime>

#include "engine/MirrorResult.h"
#include "platform/CSystemCalls.h"

// A backup of source to copy at when with versions, as a backup run makes it: the mirror sets aside what
// it replaces or removes and writes down what it creates. Sets *stamp to the run's, and *dropped (when
// given) to the runs a full drive made it drop.
CMirrorResult BackUpKeepingVersions(const std::string& source, const std::string& copy, std::time_t when,
                                    std::string* stamp, CSystemCalls& calls = SystemCalls(),
                                    std::vector<std::string>* dropped = nullptr);
