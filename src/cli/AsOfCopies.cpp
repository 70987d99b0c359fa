/*
 * Rebuilds entries of a profile's copies as they were at a given time, for the command line's
 * restore --as-of. Rebuild reads the time, refuses clashing names before anything is made, then
 * hands each entry to RebuildEntry. RebuildEntry finds the copy's side, lists its version runs,
 * picks the last restore point by the time, and rebuilds either into the folder given (noted in
 * m_made) or among the copy's versions through m_rebuilt. Each success adds to m_sources and
 * m_below, and Rebuild adds a row for it. The destructor removes whatever m_made still names, so
 * entries made in a folder survive only if Keep ran first.
 */
#include "cli/AsOfCopies.h"

#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>

#include "cli/ExitCodes.h"
#include "engine/AsOfRebuild.h"
#include "engine/AsOfTime.h"
#include "engine/ChosenEntries.h"
#include "engine/CopyProgress.h"
#include "engine/FileOperationError.h"
#include "engine/RemoveTree.h"
#include "engine/VersionHistory.h"
#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "store/CZephyrcaskDoc.h"

namespace {

// A monitor that reports nothing, never asks to stop and wants no totals, so the rebuilds run
// without output.
class CQuietMonitor final : public CCopyMonitor
{
public:
    void OnProgress(const CCopyProgress&) override {}
    bool IsCancelled() const override { return false; }
    bool WantsTotals() const override { return false; }
};

// True only when stat succeeds and finds a folder; stat follows symbolic links, so a link to a
// folder also counts.
bool IsFolder(const std::string& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Entries made in to each take their own name there, outside the copies: two of one name, or a name
// taken, would put one over another.
int RefuseClashesIn(const std::string& to, const std::vector<CItemEntry>& entries, std::ostream& err)
{
    // Each entry is named by the last component of its original, the name it would take in to, and
    // its copy root goes into copies, so RefusalToMakeIn can compare the names against each other
    // and against what to already holds.
    std::vector<CChosenEntry> chosen;
    std::vector<std::string> copies;
    for (const CItemEntry& entry : entries) {
        chosen.push_back({0, entry.strBelow, std::string(LastPathComponent(entry.Original()))});
        copies.push_back(entry.item.strTo);
    }
    // An empty refusal means no clash; otherwise kExitUsage is returned before any entry is
    // rebuilt.
    if (const std::string refusal = RefusalToMakeIn(chosen, to, copies); !refusal.empty()) {
        err << "zephyrcask-cli: " << refusal << " Nothing was restored.\n";
        return kExitUsage;
    }
    return kExitOk;
}

// Entries restored over their originals: none inside another (the one would be restored twice), and each
// where a folder still holds it.
int RefuseClashesOver(const std::vector<CItemEntry>& entries, std::ostream& err)
{
    // Checks run entry by entry over every ordered pair, and the first failure in that order wins.
    // Two entries naming the same original are refused, since each is at or below the other. With
    // /a/docs and /a/docs/x, the message names /a/docs/x.
    for (std::size_t one = 0; one < entries.size(); ++one) {
        for (std::size_t other = 0; other < entries.size(); ++other) {
            if (one != other && IsAtOrBelow(entries[one].Original(), entries[other].Original())) {
                err << "zephyrcask-cli: " << entries[one].Original() << " is " << entries[other].Original()
                    << " or inside it; name only one of them; nothing was restored\n";
                return kExitUsage;
            }
        }
        // The parent must still be a folder for the original to be restored into. A missing parent
        // gives kExitIncomplete rather than kExitUsage.
        if (const std::string folder = ParentFolder(entries[one].Original()); !IsFolder(folder)) {
            err << "zephyrcask-cli: the folder " << folder << " that held " << entries[one].Original()
                << " is not there; restore the folder above it, or give --to; nothing was restored\n";
            return kExitIncomplete;
        }
    }
    return kExitOk;
}

} // namespace

// Each made path is removed through its opened parent folder. A parent that cannot be opened
// leaves that entry where it is, and nothing is reported. After Keep, m_made is empty, so nothing
// goes.
CAsOfCopies::~CAsOfCopies()
{
    // What was made in a folder given stays only when kept; the rebuilds among the versions go with m_rebuilt.
    for (const std::string& made : m_made) {
        const CFd folder(OpenFolder(ParentFolder(made)));
        if (folder.IsOpen())
            RemoveTreeAt(SystemCalls(), folder.Get(), std::string(LastPathComponent(made)));
    }
}

int CAsOfCopies::Rebuild(const std::string& when, const std::optional<std::string>& to, bool planOnly,
                         const std::vector<CItemEntry>& entries, std::vector<CProfileItem>& rows, std::ostream& err)
{
    // Relative forms are counted back from the document clock's current time, not from the system
    // time directly.
    const std::optional<std::time_t> limit = ParseAsOfTime(when, TimeOf(m_doc.Clock().Now()));
    if (!limit) {
        err << "zephyrcask-cli: cannot read the time \"" << when
            << "\"; give a time that versions lists, a date (2026-12-01), yesterday or 3 days ago\n";
        return kExitUsage;
    }
    // Both checks come before any rebuild, so a refusal leaves nothing made.
    if (const int code = to ? RefuseClashesIn(*to, entries, err) : RefuseClashesOver(entries, err); code != kExitOk)
        return code;
    // A row is added only after its entry's rebuild succeeds. At the first failure the method
    // returns, and rows holds only the entries before it.
    rows.clear();
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const CItemEntry& entry = entries[n];
        // With to "/tmp/r" and original "/home/a/docs", place is "/tmp/r/docs". Without to, place
        // is the original itself.
        const std::string place =
            to ? JoinPath(*to, std::string(LastPathComponent(entry.Original()))) : entry.Original();
        // An empty target means the entry is rebuilt among the copy's versions. That happens
        // without to, and also with to when only planning, so a plan makes nothing in to.
        // RebuildEntry then fills target with the rebuilt path.
        std::string target = to && !planOnly ? place : std::string();
        if (const int code = RebuildEntry(entry, *limit, &target, err); code != kExitOk)
            return code;
        rows.push_back({target, place, entry.item.kind});
        m_below.push_back(entry.strBelow);
    }
    return kExitOk;
}

// m_made[n] is paired with m_sources[n]. Clearing m_made stops the destructor from removing these
// entries.
void CAsOfCopies::Keep(std::ostream& out)
{
    for (std::size_t n = 0; n < m_made.size(); ++n)
        out << m_made[n] << ": as of the backup of " << LocalTimeText(m_sources[n].second) << '\n';
    m_made.clear();
}

// then ends as the last restore point in runs whose time is at or before limit; earliest is the
// first restore point in runs. With restore points at 10, 20 and 30, a limit of 25 gives 20, and a
// limit of 5 gives null with 10 named as the earliest.
const CVersionRunInfo* CAsOfCopies::RestorePointBy(const std::vector<CVersionRunInfo>& runs, const CItemEntry& entry,
                                                   std::time_t limit, std::ostream& err)
{
    const CVersionRunInfo* then = nullptr;
    const CVersionRunInfo* earliest = nullptr;
    for (const CVersionRunInfo& run : runs) {
        if (!run.IsRestorePoint())
            continue;
        if (earliest == nullptr)
            earliest = &run;
        if (run.when <= limit)
            then = &run;
    }
    // The message separates a copy with no restore points at all from one whose points all come
    // after limit.
    if (then == nullptr) {
        err << "zephyrcask-cli: no backup of " << entry.item.strFrom << " was kept by " << LocalTimeText(limit)
            << (earliest == nullptr ? std::string("; its copy keeps no earlier versions")
                                    : "; the earliest is of " + LocalTimeText(earliest->when))
            << "; nothing was restored\n";
    }
    return then;
}

int CAsOfCopies::RebuildEntry(const CItemEntry& entry, std::time_t limit, std::string* target, std::ostream& err)
{
    std::string problem;
    // The side gives the calls and path used to reach the copy, possibly on another machine.
    // Without one, problem says why.
    const std::optional<CRunSide> copy = m_sides.SideOf(entry.item.strTo, &problem);
    if (!copy) {
        err << "zephyrcask-cli: " << problem << "; nothing was restored\n";
        return kExitIncomplete;
    }
    std::vector<CVersionRunInfo> runs;
    // A non-zero result is an errno value, turned into text by strerror.
    if (const int error = ListVersionRuns(*copy->pCalls, copy->strPath, &runs); error != 0) {
        err << "zephyrcask-cli: cannot read the versions of " << entry.item.strTo << ": " << std::strerror(error)
            << '\n';
        return kExitIncomplete;
    }
    const CVersionRunInfo* then = RestorePointBy(runs, entry, limit, err);
    if (then == nullptr)
        return kExitIncomplete;
    CQuietMonitor quiet;
    // Made in the folder given, or, to be restored from or planned, among the copy's versions for a while.
    const bool amongVersions = target->empty();
    // The target is noted before rebuilding, so a partial result in the given folder is still
    // removed by the destructor if the rebuild fails.
    if (!amongVersions)
        m_made.push_back(*target);
    // Among versions, m_rebuilt chooses the place and writes it into target. Otherwise the entry
    // is rebuilt at target on the local side.
    const CMirrorResult result = amongVersions
                                     ? m_rebuilt.Rebuild(*copy, then->strStamp, entry.strBelow, quiet, target)
                                     : RebuildAsOf(*copy, then->strStamp, entry.strBelow, LocalSide(*target), quiet);
    if (!result.bSucceeded) {
        err << "zephyrcask-cli: " << DescribeFileOperationError(result.FirstError()) << " Nothing was restored.\n";
        return kExitIncomplete;
    }
    // The entry is checked through the same side it was made on, without following a final
    // symbolic link, so a link entry counts as there. The check comes before target is rewritten
    // into its shown form.
    struct stat made = {};
    CSystemCalls& madeCalls = amongVersions ? *copy->pCalls : SystemCalls();
    // A rebuild on another machine is restored from as the person names a place there.
    const bool isThere = madeCalls.FstatAt(AT_FDCWD, target->c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0;
    if (amongVersions)
        *target = copy->Shown(*target);
    // A successful rebuild can still produce nothing at the path when the entry did not exist at
    // that backup. In that case nothing is restored.
    if (!isThere) {
        err << "zephyrcask-cli: " << entry.Original() << " was not there at the backup of " << LocalTimeText(then->when)
            << "; nothing was restored\n";
        return kExitIncomplete;
    }
    // Recorded only on success, so m_sources stays in step with rows.
    m_sources.emplace_back(entry.InCopy(), then->when);
    return kExitOk;
}
