#include "engine/ExclusionVerdict.h"

#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

CExclusionVerdict JudgeEntry(const CExclusionRules& rules, const std::string& root, const std::string& relative,
                             bool isFolder)
{
    CExclusionVerdict verdict;
    if (relative.empty())
        return verdict;
    // The folders above it, from the root down: the first left out is never walked into.
    for (std::string::size_type slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        const std::string folder = relative.substr(0, slash);
        const CFd open(OpenFolder(JoinPath(root, folder)));
        verdict.bCacheTag = open.IsOpen() && rules.LeavesOutFolder(SystemCalls(), open.Get());
        if (verdict.bCacheTag || rules.LeavesOut(folder, true)) {
            verdict.bLeftOut = true;
            verdict.nLine = verdict.bCacheTag ? 0 : rules.DecidingLine(folder, true);
            verdict.strFolder = folder;
            return verdict;
        }
    }
    verdict.nLine = rules.DecidingLine(relative, isFolder);
    verdict.bLeftOut = rules.LeavesOut(relative, isFolder);
    if (!verdict.bLeftOut && isFolder) {
        const CFd open(OpenFolder(JoinPath(root, relative)));
        verdict.bCacheTag = verdict.bLeftOut = open.IsOpen() && rules.LeavesOutFolder(SystemCalls(), open.Get());
    }
    return verdict;
}
