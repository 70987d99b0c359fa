#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/AsOfRebuild.h"
#include "engine/AsOfView.h"
#include "engine/CTreeMirror.h"
#include "engine/CVersionRun.h"
#include "engine/TrashDisposal.h"
#include "engine/VersionDisposal.h"
#include "engine/VersionHistory.h"
#include "platform/CFd.h"
#include "platform/Folders.h"
#include "platform/CTrashBin.h"
#include "support/AsOfListing.h"
#include "support/CFaultyCalls.h"
#include "support/CFixedClock.h"
#include "support/CRecordingMonitor.h"
#include "support/CScopedEnv.h"
#include "support/CTempDir.h"
#include "support/TreeListing.h"

// A run is stopped dead at each of its changing system calls in turn, as a kill or a power cut would stop
// it there. After each stop, every version of every entry the run replaces or removes must still be
// findable: in its place, or in the Trash with its info file. A full run afterwards must then make the
// copy exact and leave nothing of ours behind.

namespace {

// What a person would want back of a tree: each file's content and each link's target, by path below
// the root; folders as "folder".
using CContents = std::map<std::string, std::string>;

void ReadContents(int dirFd, const std::string& prefix, CContents* contents)
{
    int error = 0;
    for (const std::string& name : ListFolderNames(dirFd, &error)) {
        struct stat st = {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string path = prefix + name;
        if (S_ISDIR(st.st_mode)) {
            (*contents)[path] = "folder";
            const CFd folder(OpenFolderAt(dirFd, name));
            ReadContents(folder.Get(), path + "/", contents);
        } else if (S_ISLNK(st.st_mode)) {
            (*contents)[path] = "link to " + ReadLinkAt(dirFd, name, &error);
        } else {
            const CFd file(::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC));
            std::string data;
            char buffer[4096];
            for (ssize_t got; (got = ::read(file.Get(), buffer, sizeof buffer)) > 0;)
                data.append(buffer, static_cast<std::size_t>(got));
            (*contents)[path] = "file " + data;
        }
    }
}

CContents ContentsOf(const std::string& root)
{
    CContents contents;
    const CFd folder(OpenFolder(root));
    if (folder.IsOpen())
        ReadContents(folder.Get(), "", &contents);
    return contents;
}

std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The Trash as a file manager sees it: each entry of files/ with the original path its info file
// names. Entries without an info file, and info files without an entry, are what a kill must never
// leave for good.
struct CTrashView
{
    std::map<std::string, std::vector<std::string>> byOriginal; // original path -> names in files/
    std::vector<std::string> withoutInfo;
    std::vector<std::string> infoWithoutEntry;
};

CTrashView ViewTrash(const std::string& trash)
{
    CTrashView view;
    const CContents files = ContentsOf(trash + "/files");
    const CContents infos = ContentsOf(trash + "/info");
    for (const auto& [name, content] : files) {
        if (name.find('/') != std::string::npos)
            continue;
        const auto info = infos.find(name + ".trashinfo");
        if (info == infos.end()) {
            view.withoutInfo.push_back(name);
            continue;
        }
        const std::size_t at = info->second.find("\nPath=");
        const std::size_t end = info->second.find('\n', at + 1);
        view.byOriginal[PercentDecoded(info->second.substr(at + 6, end - at - 6))].push_back(name);
    }
    for (const auto& [name, content] : infos) {
        const std::string suffix = ".trashinfo";
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            files.count(name.substr(0, name.size() - suffix.size())) == 0)
            view.infoWithoutEntry.push_back(name);
    }
    return view;
}

// The versions of entries that were at the destination before the run and are nowhere now: neither in
// their place nor, with their folder or alone, in the Trash or among the destination's versions.
std::vector<std::string> LostVersions(const CContents& before, const std::string& destination, const std::string& trash)
{
    const CContents now = ContentsOf(destination);
    const CContents versions = ContentsOf(VersionsFolderOf(destination));
    const auto amongVersions = [&](const std::string& path, const std::string& content) {
        return std::any_of(versions.begin(), versions.end(), [&](const auto& kept) {
            const std::string suffix = "/destination/" + path;
            return kept.second == content && kept.first.size() > suffix.size() &&
                   kept.first.compare(kept.first.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                   kept.first.find('/') == kept.first.size() - suffix.size();
        });
    };
    const CContents trashed = ContentsOf(trash + "/files");
    const CTrashView view = ViewTrash(trash);
    // Whether the version is in the Trash: trashed alone, or with a folder above it.
    const auto inTrash = [&](const std::string& path, const std::string& content) {
        for (std::string above = path;;) {
            const auto entries = view.byOriginal.find(destination + "/" + above);
            for (const std::string& name :
                 entries != view.byOriginal.end() ? entries->second : std::vector<std::string>{}) {
                const auto kept = trashed.find(name + path.substr(above.size()));
                if (kept != trashed.end() && kept->second == content)
                    return true;
            }
            const std::size_t slash = above.rfind('/');
            if (slash == std::string::npos)
                return false;
            above.resize(slash);
        }
    };
    std::vector<std::string> lost;
    for (const auto& [path, content] : before) {
        const auto there = now.find(path);
        // A folder is kept as what it holds.
        if (content != "folder" && (there == now.end() || there->second != content) && !inTrash(path, content) &&
            !amongVersions(path, content))
            lost.push_back(path + " (" + content + ")");
    }
    return lost;
}

// Entries under a real name that hold neither what was there before nor the source's version: a partial
// file a kill left in place.
std::vector<std::string> PartialEntries(const CContents& source, const CContents& before,
                                        const std::string& destination)
{
    std::vector<std::string> partial;
    for (const auto& [path, content] : ContentsOf(destination)) {
        const auto original = source.find(path);
        const auto old = before.find(path);
        if (path.find(".zc-tmp-") == std::string::npos && content != "folder" &&
            (original == source.end() || original->second != content) &&
            (old == before.end() || old->second != content))
            partial.push_back(path);
    }
    return partial;
}

// Names of ours still there: a run's temporary entries, or the Trash's.
std::vector<std::string> TemporaryNames(const CContents& tree)
{
    std::vector<std::string> found;
    for (const auto& [path, content] : tree) {
        if (path.find(".zc-tmp-") != std::string::npos || path.find(".zc-trash-") != std::string::npos)
            found.push_back(path);
    }
    return found;
}

enum class EKeep
{
    Nothing,
    Trash,
    Versions
};
struct CScenario
{
    const char* name;
    // Makes the source and the destination as they are before the run.
    std::function<void(const CTempDir& dir)> make;
    EKeep keep; // where what the run replaces or removes goes
};

void PrintTo(const CScenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

// An earlier copy, then the source changed in every way a tree changes.
void MakeChangedSource(const CTempDir& dir)
{
    dir.CreateFile("destination/keep.txt", "keep", 1000000000);
    dir.CreateFile("destination/change.txt", "old version", 1000000000);
    dir.CreateFile("destination/gone.txt", "gone", 1000000000);
    dir.CreateFile("destination/gone folder/a", "a", 1000000000);
    dir.CreateFile("destination/gone folder/deeper/b", "b", 1000000000);
    dir.CreateFile("destination/becomes folder", "a file first", 1000000000);
    dir.CreateFile("destination/becomes file/x", "x", 1000000000);
    dir.CreateFile("destination/sub/changed", "old sub", 1000000000);
    ::symlink("keep.txt", dir.Path("destination/link").c_str());
    dir.CreateFile("source/keep.txt", "keep", 1000000000);
    dir.CreateFile("source/change.txt", "new version, longer", 1100000000);
    dir.CreateFile("source/becomes folder/inside", "now a folder", 1100000000);
    dir.CreateFile("source/becomes file", "now a file", 1100000000);
    dir.CreateFile("source/sub/changed", "new sub", 1100000000);
    dir.CreateFile("source/sub/new", "new", 1100000000);
    dir.CreateFile("source/new folder/n", "n", 1100000000);
    ::symlink("change.txt", dir.Path("source/link").c_str());
    dir.CreateFile("source/hard1", "one file, two names", 1100000000);
    ::link(dir.Path("source/hard1").c_str(), dir.Path("source/hard2").c_str());
}

// The originals as they are when a restore brings the copy back over them: edited, added to, rebuilt.
void MakeChangedOriginals(const CTempDir& dir)
{
    dir.CreateFile("source/report.odt", "as backed up", 1000000000);
    dir.CreateFile("source/notes/monday", "monday", 1000000000);
    dir.CreateFile("source/photos/1.jpg", "one", 1000000000);
    dir.CreateFile("destination/report.odt", "edited since", 1200000000);
    dir.CreateFile("destination/notes/monday", "monday", 1000000000);
    dir.CreateFile("destination/notes/tuesday", "written since", 1200000000);
    dir.CreateFile("destination/photos", "a file where the folder was", 1200000000);
    dir.CreateFile("destination/new project/src/main.c", "int main;", 1200000000);
    dir.CreateFile("destination/new project/README", "read me", 1200000000);
}

void MakeFirstBackup(const CTempDir& dir)
{
    dir.CreateFile("source/a", "a", 1000000000);
    dir.CreateFile("source/folder/b", "b", 1000000000);
    dir.CreateFile("source/folder/deeper/c", std::string(300000, 'c'), 1000000000);
    ::symlink("a", dir.Path("source/link").c_str());
    dir.CreateFile("source/hard1", "two names", 1000000000);
    ::link(dir.Path("source/hard1").c_str(), dir.Path("source/hard2").c_str());
}

class CrashPointTest : public ::testing::TestWithParam<CScenario>
{
protected:
    // The run, its calls made through calls: the system's own unless a test counts or stops them.
    CMirrorResult Run(const CTempDir& dir, CSystemCalls& calls = SystemCalls()) const
    {
        CRecordingMonitor monitor;
        CMirrorOptions options;
        options.pDestinationCalls = &calls;
        const CFixedClock clock;
        CTrashBin trash(dir.Path("data/Trash"), clock, calls);
        if (GetParam().keep == EKeep::Trash) {
            EXPECT_EQ(trash.PrepareFor(dir.Path("destination")), 0);
            KeepInTrash(trash, dir.Path("destination"), &options);
        }
        CVersionRun versions(calls, dir.Path("destination"), 1797130800);
        if (GetParam().keep == EKeep::Versions)
            KeepAsVersions(versions, &options);
        const CMirrorResult result = CTreeMirror(monitor, options).Mirror(dir.Path("source"), dir.Path("destination"));
        versions.End(result.bSucceeded);
        return result;
    }

    // Where versions are kept, the copy rebuilt as it was before every run kept is what it held then:
    // what a stopped run wrote down is never misread.
    void ExpectRebuiltAsBefore(const CTempDir& dir, const CContents& before) const
    {
        if (GetParam().keep != EKeep::Versions)
            return;
        const std::string rebuilt = dir.Path("rebuilt");
        ASSERT_EQ(std::system(("rm -rf '" + rebuilt + "'").c_str()), 0);
        CRecordingMonitor monitor;
        const CMirrorResult result = RebuildAsOf(dir.Path("destination"), "", rebuilt, monitor);
        EXPECT_TRUE(result.bSucceeded) << DescribeFileOperationError(result.FirstError());
        EXPECT_EQ(ContentsOf(rebuilt), before) << "the copy rebuilt as it was before";
        EXPECT_EQ(WholeViewListing(CAsOfView(dir.Path("destination"), "")), WholeFolderListing(rebuilt))
            << "the copy viewed as it was before, without rebuilding it";
    }
    // Runs the mirror in a child process stopped dead at its callNumber-th changing call. False when
    // the run ended before it.
    bool RunStoppedAt(const CTempDir& dir, long callNumber) const
    {
        return CFaultyCalls::DiesAt(callNumber, [&](CFaultyCalls& calls) { Run(dir, calls); });
    }
};

TEST_P(CrashPointTest, AKillAtAnyChangingCallLosesNoVersionAndTheNextRunRepairsAll)
{
    long calls = 0;
    {
        const CTempDir dir;
        const CScopedEnv state("XDG_STATE_HOME", dir.Path("state"));
        GetParam().make(dir);
        CFaultyCalls counted;
        counted.StartCounting();
        ASSERT_TRUE(Run(dir, counted).bSucceeded);
        calls = counted.Counted();
    }
    ASSERT_GT(calls, 0);
    for (long n = 1; n <= calls + 1; ++n) {
        SCOPED_TRACE("stopped at changing call " + std::to_string(n) + " of " + std::to_string(calls));
        const CTempDir dir;
        const CScopedEnv state("XDG_STATE_HOME", dir.Path("state"));
        GetParam().make(dir);
        const CContents source = ContentsOf(dir.Path("source"));
        const CContents before = ContentsOf(dir.Path("destination"));
        const std::string trash = dir.Path("data/Trash");
        const bool stopped = RunStoppedAt(dir, n);
        if (!stopped && n <= calls)
            ADD_FAILURE() << "the run ended before its changing call " << n;

        EXPECT_EQ(LostVersions(before, dir.Path("destination"), trash), std::vector<std::string>{});
        EXPECT_EQ(ViewTrash(trash).withoutInfo, std::vector<std::string>{}) << "trashed entries without info";
        ExpectRebuiltAsBefore(dir, before);
        EXPECT_EQ(PartialEntries(source, before, dir.Path("destination")), std::vector<std::string>{});
        EXPECT_EQ(ContentsOf(dir.Path("source")), source) << "the source is only read";

        ASSERT_TRUE(Run(dir).bSucceeded) << "the next run repairs everything";
        EXPECT_EQ(ListTree(dir.Path("destination")), ListTree(dir.Path("source")));
        EXPECT_EQ(TemporaryNames(ContentsOf(dir.Path())), std::vector<std::string>{});
        EXPECT_EQ(LostVersions(before, dir.Path("destination"), trash), std::vector<std::string>{});
        ExpectRebuiltAsBefore(dir, before);
        const CTrashView after = ViewTrash(trash);
        EXPECT_EQ(after.withoutInfo, std::vector<std::string>{});
        EXPECT_EQ(after.infoWithoutEntry, std::vector<std::string>{});
        if (HasFailure())
            break; // one stop that loses something says it; the rest would say it again
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CrashPointTest,
                         ::testing::Values(CScenario{"BackupKeepingReplacedCopies", MakeChangedSource, EKeep::Trash},
                                           CScenario{"BackupKeepingVersions", MakeChangedSource, EKeep::Versions},
                                           CScenario{"RestoreOverChangedOriginals", MakeChangedOriginals, EKeep::Trash},
                                           CScenario{"FirstBackup", MakeFirstBackup, EKeep::Nothing}),
                         [](const ::testing::TestParamInfo<CScenario>& scenario) { return scenario.param.name; });

} // namespace
