#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "engine/CTreeMirror.h"
#include "platform/SftpCalls.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/CTestSshServer.h"
#include "support/SftpTest.h"
#include "support/RunProgram.h"

namespace {

// Sets an entry's own times (a link's, not its target's) to whole seconds, which SFTP carries.
void SetWholeSecondTimes(const std::string& path, std::time_t when)
{
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ::lutimes(path.c_str(), times);
}

// What rsync would change to make to the same tree as from, down to each file's bytes: nothing for a copy.
std::string Differences(const std::string& from, const std::string& to)
{
    const CProgramResult rsync =
        RunProgram("/usr/bin/rsync", {"-a", "-c", "--dry-run", "-i", "--delete", from + "/", to + "/"});
    return rsync.nExitCode == 0 ? rsync.strOut : "rsync failed: " + rsync.strErr;
}

using CopyOverSftpTest = CSftpTest;

TEST_F(CopyOverSftpTest, ATreeMirroredToAnotherMachineAndBackIsTheSameTreeAsRsyncSeesIt)
{
    CTempDir dir;
    const std::string source = dir.CreateDir("source");
    dir.CreateFile("source/notes.txt", "notes", 1000000000);
    dir.CreateFile("source/deep/deeper/large", std::string(3 << 20, 'x') + "end", 1100000000);
    dir.CreateFile("source/script", "#!/bin/sh\n", 1200000000);
    dir.CreateFile("source/written now", "a time to the nanosecond");
    // Enough files in enough folders for the engine's walkers and copiers to share the connection at once.
    for (int i = 0; i < 300; ++i)
        dir.CreateFile("source/many/" + std::to_string(i % 12) + "/" + std::to_string(i), std::string(i * 97, 'm'),
                       1400000000 + i);
    ::chmod(dir.Path("source/script").c_str(), 0750);
    ::chmod(dir.Path("source/deep").c_str(), 0700);
    ::link(dir.Path("source/notes.txt").c_str(), dir.Path("source/deep/second name").c_str());
    ::symlink("notes.txt", dir.Path("source/link").c_str());
    for (int folder = 0; folder < 12; ++folder)
        SetWholeSecondTimes(dir.Path("source/many/" + std::to_string(folder)), 1300000000);
    for (const char* entry : {"source/link", "source/deep/deeper", "source/deep", "source/many", "source"})
        SetWholeSecondTimes(dir.Path(entry), 1300000000);
    const std::string copy = dir.Path("copy");

    CRecordingMonitor monitor;
    CMirrorOptions options;
    options.pDestinationCalls = m_calls.get();
    const CMirrorResult result = CTreeMirror(monitor, options).Mirror(source, copy);
    ASSERT_TRUE(result.bSucceeded) << DescribeFileOperationError(result.FirstError());

    EXPECT_EQ(Differences(source, copy), "");
    struct stat first = {};
    struct stat second = {};
    ::stat(dir.Path("copy/notes.txt").c_str(), &first);
    ::stat(dir.Path("copy/deep/second name").c_str(), &second);
    EXPECT_EQ(first.st_ino, second.st_ino) << "the two names of one file are two files in the copy";
    // A second run keeps what is there, the copy's whole seconds passing for the source's nanoseconds.
    EXPECT_TRUE(CTreeMirror(monitor, options).Mirror(source, copy).counts.IsUnchanged());
    // Over another connection the two names cannot be seen to be one file (SFTP version 3 tells no inode).
    // Without records they are linked again, without a byte sent; a backup's records say they are one file,
    // and the backup after it keeps them as they are.
    for (int run = 0; run < 3; ++run) {
        const bool keepRecords = run > 0;
        const auto later = m_server.Connect();
        CSftpCalls laterCalls(*later);
        options.pDestinationCalls = &laterCalls;
        options.bKeepRecords = keepRecords;
        const CMirrorCounts again = CTreeMirror(monitor, options).Mirror(source, copy).counts;
        EXPECT_EQ(again.nCreated + again.nRemoved, 0U);
        EXPECT_EQ(again.nBytesWritten, 0U);
        if (run == 2) {
            EXPECT_EQ(again.nReplaced, 0U) << "names of one file linked again on every run";
        }
        ::stat(dir.Path("copy/deep/second name").c_str(), &second);
        EXPECT_EQ(first.st_ino, second.st_ino);
        EXPECT_EQ(Differences(source, copy), "") << "the link made to put in place was left behind";
    }

    // And it comes back from there as it was.
    CMirrorOptions back;
    back.pSourceCalls = m_calls.get();
    const CMirrorResult restored = CTreeMirror(monitor, back).Mirror(copy, dir.Path("restored"));
    ASSERT_TRUE(restored.bSucceeded) << DescribeFileOperationError(restored.FirstError());
    EXPECT_EQ(Differences(source, dir.Path("restored")), "");
}

// The change time of each entry of tree, which any write to an entry (a mode, a time, a byte) moves.
std::map<std::string, std::pair<std::time_t, long>> ChangeTimes(const std::string& tree)
{
    std::map<std::string, std::pair<std::time_t, long>> times;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
        struct stat st = {};
        ::lstat(entry.path().c_str(), &st);
        times[entry.path().string()] = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    }
    return times;
}

TEST_F(CopyOverSftpTest, ARepeatLeavesACopyThatKeepsWholeSecondsUntouched)
{
    CTempDir dir;
    // Times to the nanosecond, which the copy keeps to the second only.
    const std::string source = dir.CreateDir("source");
    dir.CreateFile("source/folder/file", "content");
    ::symlink("folder/file", dir.Path("source/link").c_str());
    const std::string copy = dir.Path("copy");
    CRecordingMonitor monitor;
    CMirrorOptions options;
    options.pDestinationCalls = m_calls.get();
    ASSERT_TRUE(CTreeMirror(monitor, options).Mirror(source, copy).bSucceeded);

    const auto before = ChangeTimes(copy);
    EXPECT_TRUE(CTreeMirror(monitor, options).Mirror(source, copy).counts.IsUnchanged());
    EXPECT_EQ(ChangeTimes(copy), before) << "an entry of the copy was written to again for its nanoseconds";
}

} // namespace
