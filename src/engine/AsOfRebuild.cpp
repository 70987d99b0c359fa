#include "engine/AsOfRebuild.h"

#include <cerrno>

#include "engine/CTreeMirror.h"
#include "engine/CVersionRun.h"
#include "engine/RemoveTree.h"
#include "engine/VersionHistory.h"
#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// Where an entry a run recorded (its path from the copy's own name on) lies in target.
std::string InTarget(const std::string& target, const std::string& recorded)
{
    const std::string::size_type slash = recorded.find(kSeparator);
    return slash == std::string::npos ? target : JoinPath(target, recorded.substr(slash + 1));
}

void AddFailure(CMirrorResult* result, int error, const std::string& path)
{
    result->bSucceeded = false;
    result->errors.push_back({error, path, EOperationProblem::SystemError, {}});
    ++result->nErrorCount;
}

int RemoveEntry(const std::string& path)
{
    const CFd folder(OpenFolder(ParentFolder(path)));
    if (!folder.IsOpen())
        return errno == ENOENT ? 0 : errno;
    return RemoveTreeAt(SystemCalls(), folder.Get(), std::string(LastPathComponent(path)));
}

} // namespace

CMirrorResult RebuildAsOf(const std::string& copyPath, const std::string& stamp, const std::string& target,
                          CCopyMonitor& monitor)
{
    CMirrorResult result = CTreeMirror(monitor).Mirror(copyPath, target);
    std::vector<CVersionRunInfo> runs;
    if (const int error = ListVersionRuns(SystemCalls(), copyPath, &runs); error != 0) {
        AddFailure(&result, error, CVersionRun::FolderOf(copyPath));
        return result;
    }
    for (auto run = runs.rbegin(); run != runs.rend() && run->strStamp > stamp && result.bSucceeded; ++run) {
        for (const std::string& created : run->record.created) {
            if (const int error = RemoveEntry(InTarget(target, created)); error != 0)
                AddFailure(&result, error, InTarget(target, created));
        }
        const std::string kept = JoinPath(CVersionRun::FolderOf(copyPath), run->strStamp);
        for (const std::string& setAside : run->record.setAside) {
            const std::string to = InTarget(target, setAside);
            RemoveEntry(to);
            const CMirrorResult putBack = CTreeMirror(monitor).Mirror(JoinPath(kept, setAside), to);
            if (!putBack.bSucceeded) {
                result.bSucceeded = false;
                result.errors.insert(result.errors.end(), putBack.errors.begin(), putBack.errors.end());
                result.nErrorCount += putBack.nErrorCount;
            }
        }
    }
    return result;
}
