/*
 * Checks that a mirror run with bPlanOnly set reports, through its change sink, exactly the
 * changes and counts that a real run then makes, while leaving the copy and every access time as
 * they were. The fixture builds a source, mirrors it once, then alters it in every way a tree can
 * change. CChangeLines gathers the reported changes, and sorting them lets a plan and a run be
 * compared whatever order their workers report in. Further tests cover new names of an unchanged
 * file becoming links to its copy, a plan for a copy that does not exist yet, and the setAside
 * callback that moves replaced or removed entries away whole.
 */
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/CTreeMirror.h"
#include "platform/CFd.h"
#include "platform/Folders.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/TreeListing.h"

namespace {

// The changes a mirror reports, as "word path" lines in path order: the workers of a run report in
// their own order.
class CChangeLines final : public CChangeSink
{
public:
    void OnChange(EChange change, const std::string& path) override
    {
        m_lines.push_back(std::string(ChangeWord(change)) + " " + path);
    }
    std::vector<std::string> Sorted() const
    {
        // Sorts a copy, so Sorted can be called again on the same lines, as the failure message of
        // the last check in the first test does.
        std::vector<std::string> lines = m_lines;
        std::sort(lines.begin(), lines.end());
        return lines;
    }

private:
    std::vector<std::string> m_lines;
};

class MirrorPlanTest : public ::testing::Test
{
protected:
    CMirrorResult Mirror(const std::string& destination, CMirrorOptions options)
    {
        // Each call builds a fresh CTreeMirror sharing the one recording monitor. The source is
        // always m_dir's "source" folder.
        return CTreeMirror(m_monitor, std::move(options)).Mirror(m_dir.Path("source"), destination);
    }

    // A source mirrored once, then changed in every way a tree can change.
    std::string MirrorThenChangeTheSource()
    {
        // Every first version gets the same time, 1000000000. change.txt later gets 1100000000 and
        // a longer text, so it differs in both time and size.
        m_dir.CreateFile("source/keep.txt", "keep", 1000000000);
        m_dir.CreateFile("source/change.txt", "old version", 1000000000);
        m_dir.CreateFile("source/gone.txt", "gone", 1000000000);
        m_dir.CreateFile("source/gone folder/a", "a", 1000000000);
        m_dir.CreateFile("source/becomes folder", "a file first", 1000000000);
        m_dir.CreateFile("source/becomes file/x", "x", 1000000000);
        m_dir.CreateFile("source/sub/keep2", "keep2", 1000000000);
        ::symlink("keep.txt", m_dir.Path("source/link").c_str());
        m_dir.CreateFile("source/hard1", "one file, two names", 1000000000);
        ::link(m_dir.Path("source/hard1").c_str(), m_dir.Path("source/hard2").c_str());
        const std::string copy = m_dir.Path("copy");
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(Mirror(copy, {}).bSucceeded);

        m_dir.CreateFile("source/change.txt", "new version, longer", 1100000000);
        ::unlink(m_dir.Path("source/gone.txt").c_str());
        ::unlink(m_dir.Path("source/gone folder/a").c_str());
        ::rmdir(m_dir.Path("source/gone folder").c_str());
        ::unlink(m_dir.Path("source/becomes folder").c_str());
        // "becomes folder" turns from a file into a folder, and "becomes file" the other way
        // round.
        m_dir.CreateFile("source/becomes folder/inner", "inner");
        ::unlink(m_dir.Path("source/becomes file/x").c_str());
        ::rmdir(m_dir.Path("source/becomes file").c_str());
        m_dir.CreateFile("source/becomes file", "a file now");
        ::unlink(m_dir.Path("source/link").c_str());
        ::symlink("change.txt", m_dir.Path("source/link").c_str());
        m_dir.CreateFile("source/new/n1", "n1");
        m_dir.CreateFile("source/sub/new2", "new2");
        m_dir.CreateFile("source/new hard1", "two new names");
        ::link(m_dir.Path("source/new hard1").c_str(), m_dir.Path("source/new hard2").c_str());
        return copy;
    }

    CTempDir m_dir;
    CRecordingMonitor m_monitor;
};

TEST_F(MirrorPlanTest, APlanListsWhatTheRunThenChangesLineForLineAndChangesNothingItself)
{
    const std::string copy = MirrorThenChangeTheSource();
    // The copy as it stands before the plan, to prove the plan leaves it untouched.
    const std::string before = ListTree(copy);
    // Kept in sorted order, since it is compared with Sorted(): "created" < "kind changed" <
    // "removed" < "replaced". Unchanged entries (keep.txt, sub/keep2, hard1, hard2) do not appear,
    // and neither does gone folder/a, which goes with its folder.
    const std::vector<std::string> expected = {
        "created " + copy + "/becomes folder/inner",
        "created " + copy + "/new",
        "created " + copy + "/new hard1",
        "created " + copy + "/new hard2",
        "created " + copy + "/new/n1",
        "created " + copy + "/sub/new2",
        "kind changed " + copy + "/becomes file",
        "kind changed " + copy + "/becomes folder",
        "removed " + copy + "/gone folder",
        "removed " + copy + "/gone.txt",
        "replaced " + copy + "/change.txt",
        "replaced " + copy + "/link",
    };

    CChangeLines planned;
    CMirrorOptions plan;
    plan.bPlanOnly = true;
    plan.pChanges = &planned;
    // Same source and copy as the run below; only bPlanOnly differs.
    const CMirrorResult planResult = Mirror(copy, plan);
    EXPECT_TRUE(planResult.bSucceeded);
    EXPECT_EQ(planned.Sorted(), expected);
    EXPECT_EQ(ListTree(copy), before) << "a plan changed the copy";

    CChangeLines made;
    CMirrorOptions run;
    run.pChanges = &made;
    const CMirrorResult runResult = Mirror(copy, run);
    ASSERT_TRUE(runResult.bSucceeded);
    EXPECT_EQ(made.Sorted(), expected);
    // After the run, the copy's listing matches the source's.
    EXPECT_EQ(ListTree(copy), ListTree(m_dir.Path("source")));
    // The files it counts are the ones the plan counted: the second name of a new hard link is only a
    // name, and a file that replaced a folder counts as replaced.
    EXPECT_EQ(planResult.counts.nCreated, runResult.counts.nCreated);
    EXPECT_EQ(planResult.counts.nReplaced, runResult.counts.nReplaced);
    EXPECT_EQ(planResult.counts.nKept, runResult.counts.nKept);
    EXPECT_EQ(planResult.counts.nRemoved, runResult.counts.nRemoved);
    EXPECT_EQ(planResult.counts.nBytesWritten, runResult.counts.nBytesWritten);
    // The four files are becomes folder/inner, new hard1, new/n1 and sub/new2. The folder "new" is
    // not a file, and new hard2 is only a second name.
    EXPECT_EQ(runResult.counts.nCreated, 4u);
    // change.txt and the file that took the place of the folder "becomes file".
    EXPECT_EQ(runResult.counts.nReplaced, 2u);
    EXPECT_EQ(runResult.counts.nRemoved, 2u);

    CChangeLines again;
    plan.pChanges = &again;
    EXPECT_TRUE(Mirror(copy, plan).bSucceeded);
    // gtest builds the streamed message only when the check fails, so front() is reached only on a
    // non-empty list.
    EXPECT_TRUE(again.Sorted().empty()) << "an up-to-date copy still plans " << again.Sorted().front();
}

namespace {

// Every folder and file below root, root included; links are left out: reading one's target always
// moves its access time, and nothing else reads it.
std::vector<std::string> FoldersAndFiles(const std::string& root)
{
    // Folders waiting to be listed are kept on a stack rather than walked by recursion, so the
    // order is depth-first but not sorted.
    std::vector<std::string> entries;
    std::vector<std::string> folders = {root};
    while (!folders.empty()) {
        entries.push_back(folders.back());
        const CFd folder(OpenFolder(folders.back()));
        const std::string prefix = folders.back() + "/";
        folders.pop_back();
        int error = 0;
        // A folder that cannot be listed just contributes no names; the error is not checked.
        for (const std::string& name : ListFolderNames(folder.Get(), &error)) {
            struct stat st = {};
            ::lstat((prefix + name).c_str(), &st);
            // lstat does not follow links, so a link is neither a folder nor a regular file here
            // and is dropped.
            if (S_ISDIR(st.st_mode))
                folders.push_back(prefix + name);
            else if (S_ISREG(st.st_mode))
                entries.push_back(prefix + name);
        }
    }
    return entries;
}

// Looked at without being read: "path seconds" lines.
std::string AccessTimes(const std::vector<std::string>& entries)
{
    std::string lines;
    for (const std::string& entry : entries) {
        struct stat st = {};
        ::lstat(entry.c_str(), &st);
        // Only whole seconds are compared. The stamps set by the test below have no fraction.
        lines += entry + " " + std::to_string(st.st_atim.tv_sec) + "\n";
    }
    return lines;
}

} // namespace

// A plan only looks: no folder it lists and no file it reads shows that it was there.
TEST_F(MirrorPlanTest, APlanLeavesEveryAccessTimeAsItWas)
{
    const std::string copy = MirrorThenChangeTheSource();
    // Entries of both trees, since a plan reads the source and lists the copy.
    std::vector<std::string> entries = FoldersAndFiles(m_dir.Path("source"));
    for (const std::string& entry : FoldersAndFiles(copy))
        entries.push_back(entry);
    // Older than the folders' changes, so that any listing would move them.
    for (const std::string& entry : entries) {
        // Only the access time is set, one second-count for all entries; UTIME_OMIT leaves the
        // modification time as it is.
        const timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
        ::utimensat(AT_FDCWD, entry.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    const std::string before = AccessTimes(entries);
    CChangeLines planned;
    CMirrorOptions plan;
    plan.bPlanOnly = true;
    plan.pChanges = &planned;
    ASSERT_TRUE(Mirror(copy, plan).bSucceeded);
    // Any folder listed or file read by the plan would show a newer access time here.
    EXPECT_EQ(AccessTimes(entries), before);
}

// New names of a file already copied become names of that copy, whichever name the walkers meet first,
// and the plan says so as the run does it.
TEST_F(MirrorPlanTest, NewNamesOfAnUnchangedFileArePlannedAndRunAsLinksToItsCopy)
{
    const std::string file = m_dir.CreateFile("source/file", "one file", 1000000000);
    // Thirty folders, each later given a new name of "file", so that many new names are met in
    // whatever order the walk reaches them.
    for (int folder = 0; folder < 30; ++folder)
        m_dir.CreateFile("source/f" + std::to_string(folder) + "/other", "other " + std::to_string(folder));
    const std::string copy = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(copy, {}).bSucceeded);
    // The copy's inode for "file". Every new name in the copy must end up with this same inode.
    const ino_t copied = [&] {
        struct stat st = {};
        ::stat((copy + "/file").c_str(), &st);
        return st.st_ino;
    }();
    std::vector<std::string> expected;
    for (int folder = 0; folder < 30; ++folder) {
        const std::string name = "/f" + std::to_string(folder) + "/name";
        ::link(file.c_str(), (m_dir.Path("source") + name).c_str());
        // Each new name is planned and made as one "created" line. The original "file" is
        // unchanged and reports nothing.
        expected.push_back("created " + copy + name);
    }
    std::sort(expected.begin(), expected.end());

    CChangeLines planned;
    CMirrorOptions plan;
    plan.bPlanOnly = true;
    plan.pChanges = &planned;
    const CMirrorResult planResult = Mirror(copy, plan);
    CChangeLines made;
    CMirrorOptions run;
    run.pChanges = &made;
    const CMirrorResult runResult = Mirror(copy, run);
    ASSERT_TRUE(runResult.bSucceeded);
    EXPECT_EQ(planned.Sorted(), expected);
    EXPECT_EQ(made.Sorted(), expected);
    // Making links copies no bytes, so both the plan and the run count zero bytes written.
    EXPECT_EQ(runResult.counts.nBytesWritten, 0u) << "no file was written again";
    EXPECT_EQ(planResult.counts.nBytesWritten, 0u);
    for (int folder = 0; folder < 30; ++folder) {
        struct stat st = {};
        ::stat((copy + "/f" + std::to_string(folder) + "/name").c_str(), &st);
        EXPECT_EQ(st.st_ino, copied) << folder;
    }
    EXPECT_EQ(ListTree(copy), ListTree(m_dir.Path("source")));
}

TEST_F(MirrorPlanTest, APlanOfAFirstCopyListsEveryEntryAndMakesNoFolder)
{
    m_dir.CreateFile("source/a/b/c", "c");
    m_dir.CreateFile("source/d", "d");
    // The copy's parent folder does not exist either. The plan lists the copy folder itself as
    // created but must not make "not yet".
    const std::string copy = m_dir.Path("not yet/copy");
    CChangeLines planned;
    CMirrorOptions plan;
    plan.bPlanOnly = true;
    plan.pChanges = &planned;
    const CMirrorResult result = Mirror(copy, plan);

    EXPECT_TRUE(result.bSucceeded);
    EXPECT_EQ(planned.Sorted(),
              (std::vector<std::string>{"created " + copy, "created " + copy + "/a", "created " + copy + "/a/b",
                                        "created " + copy + "/a/b/c", "created " + copy + "/d"}));
    // Only the files c and d are counted; the folders copy, a and a/b are not.
    EXPECT_EQ(result.counts.nCreated, 2u);
    EXPECT_FALSE(FileExists(m_dir.Path("not yet")));
}

TEST_F(MirrorPlanTest, WhatARunReplacesOrRemovesIsSetAsideWholeAndKeptWhenThatFails)
{
    const std::string copy = MirrorThenChangeTheSource();
    const std::string kept = m_dir.CreateDir("kept");
    std::map<std::string, std::string> setAside; // path -> where it went
    std::mutex setAsideLock;                     // the run's threads set entries aside at once
    CMirrorOptions run;
    run.setAside = [&](int dirFd, const std::string& name, const std::string& path) {
        const std::lock_guard lock(setAsideLock);
        // The name is the number of entries set aside before this one, read before the map insert,
        // so the first goes to kept/0, the next to kept/1.
        const std::string keptPath = kept + "/" + std::to_string(setAside.size());
        setAside[path] = keptPath;
        // The entry moves whole from its folder, found by descriptor and name, to the absolute
        // kept path. The callback returns 0 or the renameat errno.
        return ::renameat(dirFd, name.c_str(), AT_FDCWD, keptPath.c_str()) == 0 ? 0 : errno;
    };
    ASSERT_TRUE(Mirror(copy, run).bSucceeded);

    // The six paths checked below: change.txt, gone.txt, gone folder, becomes folder, becomes file
    // and link.
    EXPECT_EQ(setAside.size(), 6u);
    EXPECT_EQ(ReadWholeFile(setAside[copy + "/change.txt"]), "old version");
    EXPECT_EQ(ReadWholeFile(setAside[copy + "/gone.txt"]), "gone");
    // A folder is set aside with its contents, not emptied first.
    EXPECT_EQ(ReadWholeFile(setAside[copy + "/gone folder"] + "/a"), "a");
    EXPECT_EQ(ReadWholeFile(setAside[copy + "/becomes folder"]), "a file first");
    EXPECT_EQ(ReadWholeFile(setAside[copy + "/becomes file"] + "/x"), "x");
    // Zeroed and read at most 15 bytes, so the target stays NUL-terminated. "keep.txt" is eight
    // bytes.
    char target[16] = {};
    EXPECT_GT(::readlink(setAside[copy + "/link"].c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "keep.txt");
    EXPECT_EQ(ListTree(copy), ListTree(m_dir.Path("source")));

    // A set-aside that fails keeps the old entry in its place and says so.
    m_dir.CreateFile("source/change.txt", "a third version", 1200000000);
    // Every set-aside now fails with EIO. change.txt is the only entry that needs replacing, so it
    // is where the first error must be.
    run.setAside = [](int, const std::string&, const std::string&) { return EIO; };
    const CMirrorResult failed = Mirror(copy, run);
    EXPECT_FALSE(failed.bSucceeded);
    EXPECT_EQ(failed.FirstError().problem, EOperationProblem::NotSetAside);
    EXPECT_EQ(failed.FirstError().strPath, copy + "/change.txt");
    // The old content stays in place, the version copied by the earlier run.
    EXPECT_EQ(ReadWholeFile(copy + "/change.txt"), "new version, longer");
    EXPECT_EQ(ListFolder(copy), ListFolder(m_dir.Path("source")));
}

} // namespace
