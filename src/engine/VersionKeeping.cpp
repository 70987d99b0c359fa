#include "engine/VersionKeeping.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

#include "engine/RemoveTree.h"
#include "platform/CFd.h"
#include "platform/EntryBelow.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

constexpr std::time_t kDay = 24 * 60 * 60;

std::tm LocalPartsOf(std::time_t when)
{
    std::tm parts = {};
    ::localtime_r(&when, &parts);
    return parts;
}

// The day and the month a moment falls on where the person is, as numbers that differ between days
// (months).
long DayOf(std::time_t when)
{
    const std::tm parts = LocalPartsOf(when);
    return (parts.tm_year + 1900L) * 400 + parts.tm_yday;
}

long MonthOf(std::time_t when)
{
    const std::tm parts = LocalPartsOf(when);
    return (parts.tm_year + 1900L) * 12 + parts.tm_mon;
}

std::time_t MonthsBefore(std::time_t now, int months)
{
    std::tm parts = LocalPartsOf(now);
    parts.tm_mon -= months;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// The entry at relative among the versions of the run stamp (in the versions folder versionsFd).
CEntryBelow KeptEntry(CSystemCalls& calls, int versionsFd, const std::string& stamp, const std::string& relative)
{
    return CEntryBelow(versionsFd, JoinPath(stamp, relative), calls);
}

// Whether path, or a folder it is in, is among paths.
bool IsWithin(const std::set<std::string>& paths, const std::string& path)
{
    for (std::string::size_type end = path.size(); end != std::string::npos && end != 0;
         end = path.rfind(kSeparator, end - 1)) {
        if (paths.contains(path.substr(0, end)))
            return true;
    }
    return false;
}

// The paths a folded run decides whole for every time before it: undoing it removes what it created and
// puts back what it set aside, whatever later runs did there. Its created paths are read here, for this
// run alone: a first backup's are every entry of the copy.
int AddDecided(CSystemCalls& calls, int versionsFd, const CVersionRunInfo& run, std::set<std::string>* decided)
{
    CVersionRecord::CContent whole;
    if (const int error = CVersionRecord::Read(calls, versionsFd, VersionRecordNameOf(run.strStamp), &whole);
        error != 0)
        return error;
    decided->insert(std::make_move_iterator(whole.created.begin()), std::make_move_iterator(whole.created.end()));
    for (const std::string& setAside : run.record.setAside) {
        // One written down and never moved (a stopped run's last) decides nothing.
        if (KeptEntry(calls, versionsFd, run.strStamp, setAside).IsThere())
            decided->insert(setAside);
    }
    return 0;
}

// Writes down, then removes, the versions of run that decided (what the folded runs before it decide)
// makes needless; removes too what an earlier thinning wrote down and was stopped before removing.
int DropNeedless(CSystemCalls& calls, int versionsFd, CVersionRunInfo& run, const std::set<std::string>& decided)
{
    std::vector<std::string> needless;
    for (const std::string& setAside : run.record.setAside) {
        if (IsWithin(decided, setAside) &&
            std::find(run.record.dropped.begin(), run.record.dropped.end(), setAside) == run.record.dropped.end())
            needless.push_back(setAside);
    }
    if (!needless.empty()) {
        if (const int error = CVersionRecord::MarkDropped(calls, versionsFd, VersionRecordNameOf(run.strStamp), needless);
            error != 0)
            return error;
        run.record.dropped.insert(run.record.dropped.end(), needless.begin(), needless.end());
    }
    for (const std::string& dropped : run.record.dropped) {
        const CEntryBelow entry = KeptEntry(calls, versionsFd, run.strStamp, dropped);
        if (!entry.IsThere())
            continue;
        if (const int error = RemoveTreeAt(calls, entry.Folder(), entry.Name()); error != 0 && error != ENOENT)
            return error;
    }
    return 0;
}

} // namespace

std::vector<bool> KeptByRule(const std::vector<CVersionRunInfo>& runs, std::time_t now, const CKeepingRule& rule)
{
    std::vector<bool> kept(runs.size(), false);
    const std::time_t allSince = now - rule.nAllDays * kDay;
    const std::time_t dailySince = std::min(allSince, MonthsBefore(now, rule.nDailyMonths));
    const CVersionRunInfo* next = nullptr; // the time after, newer
    for (std::size_t i = runs.size(); i-- > 0;) {
        const CVersionRunInfo& run = runs[i];
        if (!run.IsRestorePoint())
            continue;
        if (next == nullptr || run.when >= allSince)
            kept[i] = true;
        else if (run.when >= dailySince)
            kept[i] = DayOf(run.when) != DayOf(next->when);
        else
            kept[i] = MonthOf(run.when) != MonthOf(next->when);
        next = &run;
    }
    return kept;
}

int ThinVersions(CSystemCalls& calls, const std::string& copyPath, std::time_t now, const CKeepingRule& rule,
                 std::vector<std::string>* folded)
{
    std::vector<CVersionRunInfo> runs;
    if (const int error = ListVersionRuns(calls, copyPath, &runs, CVersionRecord::EParts::WithoutCreated);
        error != 0 || runs.empty())
        return error;
    const CFd versions(OpenFolder(VersionsFolderOf(copyPath), calls), calls);
    if (!versions.IsOpen())
        return errno;
    const std::vector<bool> kept = KeptByRule(runs, now, rule);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].IsRestorePoint() || kept[i])
            continue;
        if (const int error = CVersionRecord::MarkFolded(calls, versions.Get(), VersionRecordNameOf(runs[i].strStamp));
            error != 0)
            return error;
        runs[i].record.bFolded = true;
        if (folded != nullptr)
            folded->push_back(runs[i].strStamp);
    }
    // The runs before the oldest time kept are undone for no time kept.
    while (!runs.empty() && !runs.front().IsRestorePoint()) {
        if (const int error = RemoveVersionRun(calls, versions.Get(), runs.front().strStamp); error != 0)
            return error;
        runs.erase(runs.begin());
    }
    std::vector<std::string> stamps;
    for (const CVersionRunInfo& run : runs)
        stamps.push_back(run.strStamp);
    if (const int error = RemoveUnrecordedVersions(calls, versions.Get(), stamps); error != 0)
        return error;
    // A run's version is needless where a folded run between it and the time kept before it decides its
    // path: every time kept that undoes the one undoes the other after it.
    std::set<std::string> decided;
    for (CVersionRunInfo& run : runs) {
        if (const int error = DropNeedless(calls, versions.Get(), run, decided); error != 0)
            return error;
        if (run.IsRestorePoint())
            decided.clear();
        else if (const int error = AddDecided(calls, versions.Get(), run, &decided); error != 0)
            return error;
    }
    return 0;
}
