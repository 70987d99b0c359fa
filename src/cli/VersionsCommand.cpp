#include "cli/VersionsCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <ostream>
#include <sys/stat.h>
#include <vector>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "cli/ItemEntries.h"
#include "cli/SavedItems.h"
#include "engine/AsOfTime.h"
#include "engine/RunSides.h"
#include "engine/VersionHistory.h"
#include "platform/CSystemCalls.h"
#include "platform/Paths.h"

namespace {

// Where path lies in the copy of item, as the versions' records name it (the copy's own name first);
// empty when it is not the item's original or below it.
std::string RecordedPathOf(const CProfileItem& item, const std::string& path)
{
    const std::optional<std::string> below = PathBelowOriginal(item, path);
    if (!below)
        return {};
    const std::string copyName(LastPathComponent(item.strTo));
    return below->empty() ? copyName : copyName + "/" + *below;
}

// Prints each earlier version of the entry recorded (its path in the copy) that runs kept: set aside
// itself, or inside a folder that was.
void PrintVersionsOf(const CRunSide& copy, const std::string& recorded, const std::vector<CVersionRunInfo>& runs,
                     std::ostream& out)
{
    const auto holds = [&recorded](const std::string& setAside) {
        return recorded == setAside || recorded.compare(0, setAside.size() + 1, setAside + "/") == 0;
    };
    for (const CVersionRunInfo& run : runs) {
        if (std::none_of(run.record.setAside.begin(), run.record.setAside.end(), holds))
            continue;
        struct stat st = {};
        const std::string kept = JoinPath(JoinPath(VersionsFolderOf(copy.strPath), run.strStamp), recorded);
        if (copy.pCalls->FstatAt(AT_FDCWD, kept.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            out << LocalTimeText(run.when) << "  " << st.st_size << (S_ISDIR(st.st_mode) ? " (folder)" : " bytes")
                << '\n';
    }
}

} // namespace

CVersionsCommand::CVersionsCommand()
    : CCommand("versions", "List the backups that kept earlier versions, or the earlier versions of one path")
{
}

void CVersionsCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_option("PATH", m_optPath, "an original file or folder of one of the profile's items");
}

int CVersionsCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    std::vector<CProfileItem> items;
    if (const int code = LoadProfileItems(data.Doc(), m_strProfile, items, err); code != kExitOk)
        return code;

    std::map<std::string, std::pair<std::time_t, std::size_t>> changedByStamp;
    bool pathFound = !m_optPath;
    CRunSides sides;
    for (const CProfileItem& item : items) {
        const std::string recorded = m_optPath ? RecordedPathOf(item, TreePath(*m_optPath)) : std::string();
        if (m_optPath && recorded.empty())
            continue;
        pathFound = true;
        // A copy on another machine keeps its versions there.
        std::string problem;
        const std::optional<CRunSide> copy = sides.SideOf(item.strTo, &problem);
        if (!copy) {
            err << "zephyrcask-cli: " << problem << "; the versions of " << item.strTo << " were not read\n";
            return kExitIncomplete;
        }
        std::vector<CVersionRunInfo> runs;
        if (const int error = ListVersionRuns(*copy->pCalls, copy->strPath, &runs); error != 0) {
            err << "zephyrcask-cli: cannot read the versions of " << item.strTo << ": " << std::strerror(error) << '\n';
            return kExitIncomplete;
        }
        if (m_optPath) {
            PrintVersionsOf(*copy, recorded, runs, out);
            continue;
        }
        // A folded run's changes are counted with the time after it, the one it was folded into.
        std::size_t foldedChanges = 0;
        for (const CVersionRunInfo& run : runs) {
            foldedChanges += run.record.setAside.size() + run.record.created.size();
            if (!run.IsRestorePoint())
                continue;
            auto& [when, changed] = changedByStamp[run.strStamp];
            when = run.when;
            changed += foldedChanges;
            foldedChanges = 0;
        }
    }
    if (!pathFound) {
        TellNotAnEntry(*m_optPath, m_strProfile, err);
        return kExitUsage;
    }
    for (const auto& [stamp, whenAndChanged] : changedByStamp)
        out << LocalTimeText(whenAndChanged.first) << "  " << whenAndChanged.second << " changed\n";
    return kExitOk;
}
