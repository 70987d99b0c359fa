#pragma once

#include <string>

#include "engine/CopyProgress.h"
#include "engine/MirrorResult.h"
#include "engine/RunSides.h"

// Makes target, a folder not there yet, the copy at copyPath as it was when the backup stamp ended: the present copy, then each
// later backup undone, newest first (what it created taken away, what it set aside among its versions
// put back). The copy and its versions are only read. Returns how the copying went.
CMirrorResult RebuildAsOf(const std::string& copyPath, const std::string& stamp, const std::string& target,
                          CCopyMonitor& monitor);
// The same for one entry of the copy only: below, its path below the copy ("" is the copy itself), is
// rebuilt as target, a path not there yet whose folder is. Nothing is made when it was not there then.
CMirrorResult RebuildAsOf(const std::string& copyPath, const std::string& stamp, const std::string& below,
                          const std::string& target, CCopyMonitor& monitor);
// The same where the copy, the target or both lie on another machine.
CMirrorResult RebuildAsOf(const CRunSide& copy, const std::string& stamp, const std::string& below,
                          const CRunSide& target, CCopyMonitor& monitor);
