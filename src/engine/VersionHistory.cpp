/*
 * Finds, reads and removes the runs kept in a copy's versions folder. A run is a record file, its
 * stamp plus ".run", beside a folder named by the stamp. Listing keeps only record names whose
 * stem parses as a stamp and sorts them, oldest first. Removal unlinks the record before the
 * folder, and a sweep removes stamp-named folders that no listed stamp accounts for.
 */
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
    // A name ending in ".run" whose stem is not a stamp is no record: ParseVersionStamp rejects
    // it, though *stamp has already been set.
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

int ListVersionStamps(CSystemCalls& calls, int versionsFd, std::vector<std::string>* stamps)
{
    stamps->clear();
    int error = 0;
    // A listing error is kept in error while whatever names came back are still filtered and
    // sorted, so the caller gets them along with the error.
    for (const std::string& name : ListFolderNames(versionsFd, &error, calls)) {
        std::string stamp;
        std::time_t when = 0;
        if (IsRecordName(name, &stamp, &when))
            stamps->push_back(std::move(stamp));
    }
    // Plain string order is time order here, because every stamp has the same fixed-width shape.
    std::sort(stamps->begin(), stamps->end());
    return error;
}

int ListVersionRuns(CSystemCalls& calls, const std::string& copyPath, std::vector<CVersionRunInfo>* runs,
                    CVersionRecord::EParts parts)
{
    runs->clear();
    const CFd folder(OpenFolder(VersionsFolderOf(copyPath), calls), calls);
    if (!folder.IsOpen())
        return errno == ENOENT ? 0 : errno;
    std::vector<std::string> stamps;
    const int error = ListVersionStamps(calls, folder.Get(), &stamps);
    for (std::string& stamp : stamps) {
        CVersionRunInfo run;
        // The stamp already passed ParseVersionStamp while being listed, so run.when is always set
        // here.
        ParseVersionStamp(stamp, &run.when);
        run.strStamp = std::move(stamp);
        // One unreadable record ends the whole listing with its error, leaving the runs read
        // before it in *runs.
        if (const int readError =
                CVersionRecord::Read(calls, folder.Get(), VersionRecordNameOf(run.strStamp), &run.record, parts);
            readError != 0)
            return readError;
        runs->push_back(std::move(run));
    }
    // The listing error, if any, is returned only after every listed run's record has been read.
    return error;
}

int RemoveVersionRun(CSystemCalls& calls, int versionsFd, const std::string& stamp)
{
    // A record already gone is no error, so a removal stopped after unlinking it can be finished;
    // the folder is removed either way.
    if (calls.UnlinkAt(versionsFd, VersionRecordNameOf(stamp).c_str(), 0) != 0 && errno != ENOENT)
        return errno;
    const int error = RemoveTreeAt(calls, versionsFd, stamp);
    return error == ENOENT ? 0 : error;
}

int RemoveUnrecordedVersions(CSystemCalls& calls, int versionsFd, const std::vector<std::string>& stamps,
                             const std::string& kept)
{
    int error = 0;
    for (const std::string& name : ListFolderNames(versionsFd, &error, calls)) {
        std::time_t when = 0;
        // binary_search needs stamps sorted; kept counts as recorded whether or not it is among
        // them.
        const bool recorded = name == kept || std::binary_search(stamps.begin(), stamps.end(), name);
        // Record files such as "<stamp>.run" never parse as stamps, so only stamp-shaped folders
        // without a listed stamp are removed.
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
    const CFd folder(OpenFolder(VersionsFolderOf(copyPath), calls), calls);
    if (!folder.IsOpen())
        return errno == ENOENT ? 0 : errno;
    std::vector<std::string> stamps;
    if (const int error = ListVersionStamps(calls, folder.Get(), &stamps); error != 0)
        return error;
    // kept is taken out before the oldest is picked: with stamps A < B < C and kept A, B is the
    // one dropped.
    std::erase(stamps, kept);
    if (!stamps.empty()) {
        *dropped = stamps.front();
        if (const int error = RemoveVersionRun(calls, folder.Get(), *dropped); error != 0)
            return error;
        // With the dropped stamp out of the list, the sweep treats anything left of its folder as
        // unrecorded and removes it.
        stamps.erase(stamps.begin());
    }
    // Any folder of versions a stopped removal left without its record.
    return RemoveUnrecordedVersions(calls, folder.Get(), stamps, kept);
}
