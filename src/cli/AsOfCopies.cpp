#include "cli/AsOfCopies.h"

#include <cstring>
#include <ostream>
#include <sys/stat.h>

#include "cli/ExitCodes.h"
#include "engine/AsOfRebuild.h"
#include "engine/AsOfTime.h"
#include "engine/CopyProgress.h"
#include "engine/FileOperationError.h"
#include "engine/VersionHistory.h"
#include "platform/Paths.h"
#include "store/CZephyrcaskDoc.h"

namespace {

class CQuietMonitor final : public CCopyMonitor
{
public:
    void OnProgress(const CCopyProgress&) override {}
    bool IsCancelled() const override { return false; }
    bool WantsTotals() const override { return false; }
};

// The last of runs by limit, or nothing when none was.
const CVersionRunInfo* LastRunBy(const std::vector<CVersionRunInfo>& runs, std::time_t limit)
{
    const CVersionRunInfo* then = nullptr;
    for (const CVersionRunInfo& run : runs) {
        if (run.when <= limit)
            then = &run;
    }
    return then;
}

} // namespace

int CAsOfCopies::Rebuild(const std::string& when, const std::optional<std::string>& to, std::vector<CProfileItem>& rows,
                         std::ostream& out, std::ostream& err)
{
    const std::optional<std::time_t> limit = ParseAsOfTime(when, TimeOf(m_doc.Clock().Now()));
    if (!limit) {
        err << "zephyrcask-cli: cannot read the time \"" << when
            << "\"; give a time that versions lists, a date (2026-12-01), yesterday or 3 days ago\n";
        return kExitUsage;
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::string copy = rows[row].strFrom;
        const std::string original = rows[row].strTo;
        std::vector<CVersionRunInfo> runs;
        if (const int error = ListVersionRuns(SystemCalls(), copy, &runs); error != 0) {
            err << "zephyrcask-cli: cannot read the versions of " << copy << ": " << std::strerror(error) << '\n';
            return kExitIncomplete;
        }
        const CVersionRunInfo* then = LastRunBy(runs, *limit);
        if (then == nullptr) {
            err << "zephyrcask-cli: no backup of " << original << " was kept by " << LocalTimeText(*limit)
                << (runs.empty() ? std::string("; its copy keeps no earlier versions")
                                 : "; the earliest is of " + LocalTimeText(runs.front().when))
                << "; nothing was restored\n";
            return kExitIncomplete;
        }
        std::string target = to ? JoinPath(*to, std::string(LastPathComponent(original))) : std::string();
        struct stat st = {};
        if (to && ::lstat(target.c_str(), &st) == 0) {
            err << "zephyrcask-cli: " << target << " is there already; nothing was restored\n";
            return kExitIncomplete;
        }
        CQuietMonitor quiet;
        const CMirrorResult result = to ? RebuildAsOf(copy, then->strStamp, target, quiet)
                                        : m_rebuilt.Rebuild(copy, then->strStamp, std::string(), quiet, &target);
        if (!result.bSucceeded) {
            err << "zephyrcask-cli: " << DescribeFileOperationError(result.FirstError()) << " Nothing was restored.\n";
            return kExitIncomplete;
        }
        if (to)
            out << target << ": as of the backup of " << LocalTimeText(then->when) << '\n';
        else
            rows[row].strFrom = target;
    }
    return kExitOk;
}
