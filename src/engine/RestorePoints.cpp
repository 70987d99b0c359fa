/*
 * Gathers the restore points of several copies into one list, with one entry per stamp across all
 * the copies, ordered by stamp from highest to lowest.
 */
#include "engine/RestorePoints.h"

#include <map>

#include "engine/VersionHistory.h"

int ListRestorePoints(const std::vector<std::string>& copyPaths, std::vector<CRestorePoint>* points,
                      std::string* unreadable)
{
    points->clear();
    // With std::greater the map iterates stamps in descending order; a stamp found in two copies
    // keeps the time of the last copy read.
    std::map<std::string, std::time_t, std::greater<>> byStamp;
    for (const std::string& copy : copyPaths) {
        std::vector<CVersionRunInfo> runs;
        if (const int error = ListVersionRuns(SystemCalls(), copy, &runs); error != 0) {
            *unreadable = copy;
            // The first copy whose runs cannot be listed stops the whole listing, and points stays
            // empty because it is only filled at the end.
            return error;
        }
        for (const CVersionRunInfo& run : runs) {
            if (run.IsRestorePoint())
                byStamp[run.strStamp] = run.when;
        }
    }
    for (const auto& [stamp, when] : byStamp)
        points->push_back({stamp, when});
    return 0;
}
