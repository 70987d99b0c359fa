/*
 * Checks a copy's versions folder against the runs' records and reports each problem as a
 * CDifference, sorted by path. Check lists the folder once, reads each record in stamp order and
 * walks that run's folder in sorted order. Set-aside paths, entries inside them and folders
 * holding them are accepted, and regular files among them are read to the end; any other entry is
 * "extra". After the walk, set-aside paths the run owes but were not found are "missing". Names
 * that are neither records nor a recorded stamp's folder are "extra". Progress carries the bytes
 * read so far over all runs.
 */
#include "engine/VersionsCheck.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <vector>

#include "engine/CVersionRecord.h"
#include "engine/VersionHistory.h"
#include "engine/VersionStamp.h"
#include "platform/CFd.h"
#include "platform/CTreeWalk.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// Whether name is a run's record; then its stamp. A record's name is its stamp and the ending an empty
// stamp's record name is.
bool IsRecordName(const std::string& name, std::string* stamp)
{
    const std::string ending = VersionRecordNameOf(std::string());
    if (!name.ends_with(ending))
        return false;
    *stamp = name.substr(0, name.size() - ending.size());
    std::time_t when = 0;
    // when is not used; the parse only decides whether the stem is a stamp.
    return ParseVersionStamp(*stamp, &when);
}

// Each folder above each path, as a path of the same kind.
std::set<std::string> FoldersAbove(const std::vector<std::string>& paths)
{
    std::set<std::string> folders;
    for (const std::string& path : paths) {
        // For "a/b/c" this inserts "a" and "a/b" but not the path itself, which is a version and
        // not a holder.
        for (std::size_t end = path.find(kSeparator); end != std::string::npos; end = path.find(kSeparator, end + 1))
            folders.insert(path.substr(0, end));
    }
    return folders;
}

class CVersionsChecker
{
public:
    CVersionsChecker(const std::string& versionsPath,
                     const std::function<void(const std::string&, std::uint64_t)>& progress, CSystemCalls& calls)
        : m_strVersions(versionsPath), m_progress(progress), m_calls(calls)
    {
    }

    void Check(int versionsFd);
    std::vector<CDifference> TakeProblems();

private:
    // The run's versions, in the folder stamp of versionsFd: what its record names is there and reads.
    void CheckRun(int versionsFd, const std::string& stamp, const CVersionRecord::CContent& record);
    // What is found at relative below a run's folder: a version, inside one, a folder holding them, or none.
    bool IsVersionOrInside(const std::string& relative) const;
    void ReadToEnd(int folderFd, const std::string& name, const std::string& path);
    void Add(const char* what, const std::string& path, const std::string& detail);

    std::string m_strVersions;
    // A reference to the caller's function: the checker must not outlive it, which CheckVersions
    // keeps within one call.
    const std::function<void(const std::string&, std::uint64_t)>& m_progress;
    CSystemCalls& m_calls;
    // Replaced at the start of each CheckRun, so IsVersionOrInside matches only the current run's
    // paths.
    std::set<std::string> m_setAside; // of the run being checked
    // Never reset between runs, so progress shows the total read by this checker so far.
    std::uint64_t m_nBytesRead = 0;
    std::vector<CDifference> m_problems;
};

void CVersionsChecker::Check(int versionsFd)
{
    int error = 0;
    std::vector<std::string> names = ListFolderNames(versionsFd, &error, m_calls);
    // When the listing fails nothing else is checked, and this one problem is the whole report.
    if (error != 0)
        return Add("unreadable", m_strVersions, std::strerror(error));
    // Sorted, so runs are checked in stamp order, oldest first, and their problems come out in
    // that order before the final sort.
    std::sort(names.begin(), names.end());
    std::set<std::string> recorded; // the folders of runs whose records name them, read or not
    for (const std::string& name : names) {
        std::string stamp;
        if (!IsRecordName(name, &stamp))
            continue;
        // The stamp counts as recorded even when its record fails to read, so its folder is not
        // also reported as extra.
        recorded.insert(stamp);
        CVersionRecord::CContent record;
        if (const int readError = CVersionRecord::Read(m_calls, versionsFd, name, &record); readError != 0)
            Add("unreadable", JoinPath(m_strVersions, name), std::strerror(readError));
        else
            CheckRun(versionsFd, stamp, record);
    }
    for (const std::string& name : names) {
        std::string stamp;
        // A record name is never extra here; a stamp-named entry with no record, or any other
        // name, is reported whatever its kind.
        if (!IsRecordName(name, &stamp) && recorded.count(name) == 0)
            Add("extra", JoinPath(m_strVersions, name), "no record names it");
    }
}

void CVersionsChecker::CheckRun(int versionsFd, const std::string& stamp, const CVersionRecord::CContent& record)
{
    m_setAside = std::set<std::string>(record.setAside.begin(), record.setAside.end());
    // For a set-aside "a/b/f", "a" and "a/b" are holders, folders that exist only to hold versions
    // below them.
    const std::set<std::string> holders = FoldersAbove(record.setAside);
    const std::string runPath = JoinPath(m_strVersions, stamp);
    std::set<std::string> found;
    struct stat st = {};
    CTreeWalk walk(ENameOrder::Sorted, CFolderStack::kOpenLevels, m_calls);
    // The run's folder is entered only if it is a real folder; otherwise the walk visits nothing,
    // and every owed path is reported missing.
    if (m_calls.FstatAt(versionsFd, stamp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        if (const int error = walk.Enter(versionsFd, stamp, st); error != 0)
            Add("unreadable", runPath, std::strerror(error));
    }
    walk.Run([&](int folderFd, const std::string& name) {
        const std::string relative = std::string(walk.PathBelowStart()) + name;
        const std::string path = JoinPath(runPath, relative);
        struct stat entry = {};
        if (m_calls.FstatAt(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            Add("unreadable", path, std::strerror(errno));
            return true;
        }
        const bool kept = IsVersionOrInside(relative);
        // A holder is accepted only as a folder; a file at a holder's path is extra. An extra
        // folder is not entered, so nothing below it is reported on its own.
        if (!kept && !(holders.count(relative) != 0 && S_ISDIR(entry.st_mode))) {
            Add("extra", path, "no record names it");
            return true;
        }
        // found keeps only accepted entries, and the owed paths are looked up in it by their exact
        // relative path.
        found.insert(relative);
        if (S_ISREG(entry.st_mode))
            ReadToEnd(folderFd, name, path);
        if (S_ISDIR(entry.st_mode)) {
            // Accepted folders are entered, so everything inside a set-aside folder is walked and
            // its files are read.
            if (const int error = walk.Enter(folderFd, name, entry); error != 0)
                Add("unreadable", path, std::strerror(error));
        }
        return true;
    });
    // A run stopped before its end may have written its last entry down and not moved it yet.
    const std::size_t owed =
        record.bEnded || record.setAside.empty() ? record.setAside.size() : record.setAside.size() - 1;
    // With three set-aside paths, a run that did not end owes the first two and an ended run owes
    // all three.
    for (std::size_t n = 0; n < owed; ++n) {
        if (found.count(record.setAside[n]) == 0)
            Add("missing", JoinPath(runPath, record.setAside[n]),
                "its record says the backup set it aside; it is not among the versions");
    }
}

bool CVersionsChecker::IsVersionOrInside(const std::string& relative) const
{
    // The loop tests each prefix and ends with the whole path, since substr to npos takes
    // everything: "a/b/c" tests "a", "a/b", then "a/b/c".
    for (std::size_t end = relative.find(kSeparator);; end = relative.find(kSeparator, end + 1)) {
        if (m_setAside.count(relative.substr(0, end)) != 0)
            return true;
        if (end == std::string::npos)
            return false;
    }
}

void CVersionsChecker::ReadToEnd(int folderFd, const std::string& name, const std::string& path)
{
    // O_NOFOLLOW keeps the open on the entry itself, as the stat taken without following links saw
    // it.
    const CFd file(m_calls.OpenAt(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0), m_calls);
    if (!file.IsOpen())
        return Add("unreadable", path, std::strerror(errno));
    // One 1 MiB buffer per file; the bytes read are thrown away.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t read = m_calls.Read(file.Get(), buffer.data(), buffer.size());
        // A read interrupted by a signal is retried rather than reported.
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return Add("unreadable", path, std::strerror(errno));
        if (read == 0)
            return;
        m_nBytesRead += static_cast<std::uint64_t>(read);
        // Called after each block with the running total over every file this checker has read,
        // not this file's alone.
        if (m_progress)
            m_progress(path, m_nBytesRead);
    }
}

void CVersionsChecker::Add(const char* what, const std::string& path, const std::string& detail)
{
    m_problems.push_back({what, path, detail});
}

std::vector<CDifference> CVersionsChecker::TakeProblems()
{
    // A stable sort by path keeps problems with the same path in the order they were found.
    std::stable_sort(m_problems.begin(), m_problems.end(),
                     [](const CDifference& a, const CDifference& b) { return a.strPath < b.strPath; });
    // The list is moved out, so TakeProblems belongs once after Check.
    return std::move(m_problems);
}

} // namespace

std::vector<CDifference>
CheckVersions(const std::string& copyPath,
              const std::function<void(const std::string& path, std::uint64_t bytes)>& progress, CSystemCalls& calls)
{
    const std::string versions = VersionsFolderOf(copyPath);
    const CFd folder(OpenFolder(versions, calls), calls);
    // A missing versions folder means no versions were kept, giving an empty report; any other
    // failure to open becomes the only problem.
    if (!folder.IsOpen())
        return errno == ENOENT ? std::vector<CDifference>{}
                               : std::vector<CDifference>{{"unreadable", versions, std::strerror(errno)}};
    CVersionsChecker checker(versions, progress, calls);
    checker.Check(folder.Get());
    return checker.TakeProblems();
}
