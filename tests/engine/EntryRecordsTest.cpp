/*
 * Checks CEntryRecords, which keeps the modes, exact times and link targets that a drive with
 * coarse times and no Unix modes cannot hold itself. Records are built with Add, written by Save
 * for a copy folder in the file FileOf names, and read back by Load. Apply then rewrites a stat
 * read from the drive with the recorded values, but only while the drive's entry still fits its
 * record.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "engine/EntryRecords.h"
#include "support/CTempDir.h"

namespace {

// Builds a stat as a listing would give it: type and permission bits together in st_mode, one time
// for both modification and access, and a fixed owner, group and link count, so only the arguments
// differ between entries.
struct stat StatOf(mode_t mode, off_t size, time_t seconds, long nanoseconds)
{
    struct stat st = {};
    st.st_mode = mode;
    st.st_size = size;
    st.st_mtim = {seconds, nanoseconds};
    st.st_atim = {seconds, nanoseconds};
    st.st_uid = 1000;
    st.st_gid = 100;
    st.st_nlink = 1;
    return st;
}

// Two seconds in nanoseconds; each drive time below lies within one step under its recorded time,
// as 1577872800 s does for a recorded 1577872801.123456789 s.
constexpr std::int64_t kFatStep = 2'000'000'000;

} // namespace

TEST(EntryRecordsTest, WhatTheDriveCannotHoldComesBackForEveryPathAndTarget)
{
    CTempDir dir;
    const std::string copy = dir.CreateDir("stick/Docs");
    // A name with a tab, a newline and a percent sign, which could clash with the tab-separated
    // record lines shown by the damaged-line test below.
    const std::string oddName = std::string("tab\there\nnew%line\xff", 19);
    CEntryRecords records;
    records.Add("", StatOf(S_IFDIR | 0700, 4096, 1000, 5));
    records.Add("private", StatOf(S_IFREG | 0600, 12, 1577872801, 123456789));
    records.Add(oddName, StatOf(S_IFREG | 0640, 3, 1000, 0));
    // The fourth argument records the link's target; its seven characters match the size of the
    // regular file that stands in for the link on the drive.
    records.Add("link", StatOf(S_IFLNK | 0777, 7, 2000, 500), "../a\tb%");
    ASSERT_EQ(records.Save(SystemCalls(), copy), 0);

    const CEntryRecords loaded = CEntryRecords::Load(SystemCalls(), copy);
    // As the drive holds them: modes it cannot keep, times in its steps, a link as a file with its target.
    struct stat folder = StatOf(S_IFDIR | 0755, 0, 999, 0);
    struct stat privateFile = StatOf(S_IFREG | 0755, 12, 1577872800, 0);
    struct stat odd = StatOf(S_IFREG | 0755, 3, 1000, 0);
    struct stat standIn = StatOf(S_IFREG | 0755, 7, 2000, 0);
    std::string target;
    // Each stat holds what the drive reports; Apply overwrites it in place and returns true
    // because every one fits its record.
    ASSERT_TRUE(loaded.Apply("", &folder, nullptr, kFatStep));
    ASSERT_TRUE(loaded.Apply("private", &privateFile, nullptr, kFatStep));
    ASSERT_TRUE(loaded.Apply(oddName, &odd, nullptr, kFatStep));
    ASSERT_TRUE(loaded.Apply("link", &standIn, &target, kFatStep));
    EXPECT_EQ(folder.st_mode, S_IFDIR | 0700);
    EXPECT_EQ(privateFile.st_mode, S_IFREG | 0600);
    EXPECT_EQ(privateFile.st_mtim.tv_sec, 1577872801);
    EXPECT_EQ(privateFile.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(privateFile.st_uid, 1000u);
    EXPECT_EQ(odd.st_mode, S_IFREG | 0640);
    EXPECT_EQ(standIn.st_mode, S_IFLNK | 0777);
    EXPECT_EQ(target, "../a\tb%");
}

TEST(EntryRecordsTest, ARecordIsBelievedOnlyWhileItFitsWhatTheDriveHolds)
{
    CEntryRecords records;
    records.Add("file", StatOf(S_IFREG | 0600, 10, 1000, 900'000'000));
    struct
    {
        const char* name;
        struct stat onDrive;
        bool applies;
    } cases[] = {
        {"the same size, the time in the drive's step", StatOf(S_IFREG | 0755, 10, 1000, 0), true},
        {"written since: another size", StatOf(S_IFREG | 0755, 11, 1000, 0), false},
        {"written since: another time", StatOf(S_IFREG | 0755, 10, 1010, 0), false},
        {"a folder in its place", StatOf(S_IFDIR | 0755, 10, 1000, 0), false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(records.Apply("file", &c.onDrive, nullptr, kFatStep), c.applies) << c.name;
        // A rejected record leaves the drive's 0755 untouched; an accepted one swaps in the
        // recorded 0600.
        EXPECT_EQ(c.onDrive.st_mode & 07777, c.applies ? 0600u : 0755u) << c.name;
    }
    struct stat unknown = StatOf(S_IFREG | 0755, 10, 1000, 0);
    // A path with no record gives false, and its stat stays as read.
    EXPECT_FALSE(records.Apply("other", &unknown, nullptr, kFatStep));
}

TEST(EntryRecordsTest, ADamagedLineCostsOnlyItsOwnRecord)
{
    CTempDir dir;
    const std::string copy = dir.CreateDir("stick/Docs");
    CEntryRecords records;
    records.Add("a", StatOf(S_IFREG | 0600, 1, 1000, 0));
    records.Add("b", StatOf(S_IFREG | 0640, 1, 1000, 0));
    ASSERT_EQ(records.Save(SystemCalls(), copy), 0);
    {
        std::ofstream file(CEntryRecords::FileOf(copy), std::ios::app);
        // Appended after the saved records: a line with too few fields, and a line whose name
        // field is '%zz'; a and b must still load.
        file << "broken\tline\n%zz\t100644\t0\t0\t1.0\t1.0\t1\t\t\n";
    }
    const CEntryRecords loaded = CEntryRecords::Load(SystemCalls(), copy);
    for (const auto& [name, mode] : {std::pair{"a", 0600u}, std::pair{"b", 0640u}}) {
        struct stat st = StatOf(S_IFREG | 0755, 1, 1000, 0);
        EXPECT_TRUE(loaded.Apply(name, &st, nullptr, kFatStep)) << name;
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    }
    // A file holding no line in record form loads as an empty set rather than failing.
    std::ofstream(CEntryRecords::FileOf(copy)) << "not our file\n";
    EXPECT_TRUE(CEntryRecords::Load(SystemCalls(), copy).empty());
}
