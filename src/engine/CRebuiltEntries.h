#pragma once

#include <string>
#include <vector>

#include "engine/CopyProgress.h"
#include "engine/MirrorResult.h"
#include "engine/RunSides.h"

// Entries of copies rebuilt as they were at a backup for a restore to take in their copy's place: each in
// a folder of ours among its copy's versions, on the copy's drive, and removed again when this goes.
class CRebuiltEntries
{
public:
    CRebuiltEntries() = default;
    ~CRebuiltEntries();
    CRebuiltEntries(const CRebuiltEntries&) = delete;
    CRebuiltEntries& operator=(const CRebuiltEntries&) = delete;

    // Rebuilds below (its path below the copy at copyPath, "" for the copy itself) as it was when the
    // backup stamp ended; *target is where. Nothing is made when it was not there then.
    CMirrorResult Rebuild(const std::string& copyPath, const std::string& stamp, const std::string& below,
                          CCopyMonitor& monitor, std::string* target);
    // The same for a copy on another machine: *target is the path there (copy's calls reach it). The
    // copy's calls must outlive this.
    CMirrorResult Rebuild(const CRunSide& copy, const std::string& stamp, const std::string& below,
                          CCopyMonitor& monitor, std::string* target);

private:
    std::vector<std::pair<CSystemCalls*, std::string>> m_made;
};
