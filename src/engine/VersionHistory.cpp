#include "engine/VersionHistory.h"

#include <algorithm>
#include <cerrno>

#include "engine/CopyDrive.h"
#include "engine/RemoveTree.h"
#include "engine/VersionStamp.h"
#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

constexpr std::string_view kRecordEnding = ".run";

// Whether name is a run's record; then its stamp and time.
bool IsRecordName(const std::string& name, std::string* stamp, std::time_t* when)
{
    if (!name.ends_with(kRecordEnding))
        return false;
    *stamp = name.substr(0, name.size() - kRecordEnding.size());
    return ParseVersionStamp(*stamp, when);
}

} // namespace

std::string VersionRecordNameOf(const std::string& stamp)
{
    return stamp + std::string(kRecordEnding);
}

std::string VersionsFolderOf(const std::string& copyPath)
{
    return JoinPath(RecordsFolderOf(copyPath), "versions");
}

int ListVersionRuns(CSystemCalls& calls, const std::string& copyPath, std::vector<CVersionRunInfo>* runs)
{
    runs->clear();
    const CFd folder(OpenFolder(VersionsFolderOf(copyPath), calls), calls);
    if (!folder.IsOpen())
        return errno == ENOENT ? 0 : errno;
    int error = 0;
    for (const std::string& name : ListFolderNames(folder.Get(), &error, calls)) {
        CVersionRunInfo run;
        if (!IsRecordName(name, &run.strStamp, &run.when))
            continue;
        if (const int readError = CVersionRecord::Read(calls, folder.Get(), name, &run.record); readError != 0)
            return readError;
        runs->push_back(std::move(run));
    }
    std::sort(runs->begin(), runs->end(),
              [](const CVersionRunInfo& a, const CVersionRunInfo& b) { return a.strStamp < b.strStamp; });
    return error;
}

int RemoveVersionRun(CSystemCalls& calls, int versionsFd, const std::string& stamp)
{
    if (calls.UnlinkAt(versionsFd, VersionRecordNameOf(stamp).c_str(), 0) != 0 && errno != ENOENT)
        return errno;
    const int error = RemoveTreeAt(calls, versionsFd, stamp);
    return error == ENOENT ? 0 : error;
}

int RemoveUnrecordedVersions(CSystemCalls& calls, int versionsFd, const std::vector<CVersionRunInfo>& runs,
                             const std::string& kept)
{
    int error = 0;
    for (const std::string& name : ListFolderNames(versionsFd, &error, calls)) {
        std::time_t when = 0;
        const bool recorded = name == kept || std::any_of(runs.begin(), runs.end(), [&name](const CVersionRunInfo& run) {
                                  return run.strStamp == name;
                              });
        if (ParseVersionStamp(name, &when) && !recorded) {
            if (const int removeError = RemoveTreeAt(calls, versionsFd, name); removeError != 0)
                return removeError;
        }
    }
    return error;
}

int DropOldestVersions(CSystemCalls& calls, const std::string& copyPath, std::string* dropped,
                       const std::string& kept)
{
    dropped->clear();
    std::vector<CVersionRunInfo> runs;
    if (const int error = ListVersionRuns(calls, copyPath, &runs); error != 0)
        return error;
    std::erase_if(runs, [&kept](const CVersionRunInfo& run) { return run.strStamp == kept; });
    const CFd folder(OpenFolder(VersionsFolderOf(copyPath), calls), calls);
    if (!folder.IsOpen())
        return errno == ENOENT ? 0 : errno;
    if (!runs.empty()) {
        *dropped = runs.front().strStamp;
        if (const int error = RemoveVersionRun(calls, folder.Get(), *dropped); error != 0)
            return error;
        runs.erase(runs.begin());
    }
    // Any folder of versions a stopped removal left without its record.
    return RemoveUnrecordedVersions(calls, folder.Get(), runs, kept);
}
