#include "engine/ExclusionVerdict.h"

#include <fcntl.h>

#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// Whether the entry at relative below root is left out by a mark of its own (a nodump mark, a cache
// directory tag in it) rather than by a rule's pattern; sets the verdict's reason when it is.
bool IsLeftOutByMark(const CExclusionRules& rules, const std::string& path, bool* isFolder, CExclusionVerdict* verdict)
{
    struct stat st = {};
    bool noDump = false;
    if (SystemCalls().FstatAtMarked(AT_FDCWD, path.c_str(), &st, &noDump) != 0)
        return false;
    *isFolder = S_ISDIR(st.st_mode);
    verdict->bNoDump = rules.LeavesOutMarked(noDump);
    const CFd folder(*isFolder && !verdict->bNoDump ? OpenFolder(path) : -1);
    verdict->bCacheTag = folder.IsOpen() && rules.LeavesOutFolder(SystemCalls(), folder.Get());
    return verdict->bNoDump || verdict->bCacheTag;
}

} // namespace

CExclusionVerdict JudgeEntry(const CExclusionRules& rules, const std::string& root, const std::string& relative)
{
    CExclusionVerdict verdict;
    if (relative.empty())
        return verdict;
    // The folders above it, from the root down, then the entry: the first left out is never walked into.
    for (std::string::size_type end = relative.find('/');; end = relative.find('/', end + 1)) {
        const bool isEntry = end == std::string::npos;
        const std::string below = isEntry ? relative : relative.substr(0, end);
        bool isFolder = !isEntry;
        const bool marked = IsLeftOutByMark(rules, JoinPath(root, below), &isFolder, &verdict);
        verdict.nLine = marked ? 0 : rules.DecidingLine(below, isFolder);
        verdict.bLeftOut = marked || rules.LeavesOut(below, isFolder);
        if (verdict.bLeftOut || isEntry) {
            verdict.strFolder = isEntry ? std::string() : below;
            return verdict;
        }
    }
}
