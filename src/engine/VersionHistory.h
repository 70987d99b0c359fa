#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "engine/CVersionRecord.h"
#include "platform/CSystemCalls.h"

// The versions folder of the copy at copyPath, beside the copy's other records.
std::string VersionsFolderOf(const std::string& copyPath);

// The name of the record of the run stamp, beside its versions.
std::string VersionRecordNameOf(const std::string& stamp);

// One backup that kept versions of a copy: when it ran, and what its record says.
struct CVersionRunInfo
{
    std::string strStamp;
    std::time_t when = 0;
    CVersionRecord::CContent record;

    // Whether the copy as it was after this run can be had back (a folded run's is thinned out; it is
    // still undone on the way to the runs before it).
    bool IsRestorePoint() const { return !record.bFolded; }
};

// The stamps of the runs whose records are in the versions folder versionsFd, oldest first, their records
// not read. 0 or errno.
int ListVersionStamps(CSystemCalls& calls, int versionsFd, std::vector<std::string>* stamps);

// The backups that kept versions of the copy at copyPath, oldest first, read through calls. A run is its
// record: versions without one are what a stopped removal left, never read. 0 or errno (none kept: 0).
int ListVersionRuns(CSystemCalls& calls, const std::string& copyPath, std::vector<CVersionRunInfo>* runs,
                    CVersionRecord::EParts parts = CVersionRecord::EParts::Whole);

// Removes the versions of the run stamp from the versions folder versionsFd: the record goes first, so
// that from then on nothing is read from versions half removed. 0 or errno.
int RemoveVersionRun(CSystemCalls& calls, int versionsFd, const std::string& stamp);
// Removes every folder of versions in versionsFd that is neither one of stamps' (sorted) nor kept's: what
// a stopped removal left. 0 or errno.
int RemoveUnrecordedVersions(CSystemCalls& calls, int versionsFd, const std::vector<std::string>& stamps,
                             const std::string& kept = {});

// Removes the oldest run's versions, and what stopped removals left behind: the record goes first, so that
// from then on nothing is read from versions half removed. Sets *dropped to the stamp removed (empty when
// none was kept). The run kept, when given, is never dropped (a run under way). 0 or errno.
int DropOldestVersions(CSystemCalls& calls, const std::string& copyPath, std::string* dropped,
                       const std::string& kept = {});
