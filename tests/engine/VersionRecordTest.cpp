/*
 * Tests the versioned-backup engine: stamps that name runs, the record each run writes, the runs
 * that move replaced entries under a stamp, the backups that drive them, dropping the oldest runs,
 * rebuilding a tree as of a stamp, and checking kept files. A record is written with Start, then
 * AddCreated, AddSetAside and AddAttributes, then End, and is read back with Read or Parse.
 * Backups leave runs that ListVersionRuns lists oldest first and that DropOldestVersions and
 * RebuildAsOf consume. Several tests first count a job's changing calls through CFaultyCalls, then
 * restore a pristine tree and stop the job at each call in turn, checking that nothing is lost or
 * misread.
 */
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "engine/CVersionRecord.h"
#include "engine/AsOfRebuild.h"
#include "engine/CVersionRun.h"
#include "engine/VersionHistory.h"
#include "engine/VersionStamp.h"
#include "engine/VersionsCheck.h"
#include "platform/Folders.h"
#include "support/CFaultyCalls.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/KeptVersions.h"
#include "support/TreeListing.h"
#include "support/VersionedBackups.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(VersionStampTest, NamesSortAsTimesAndOnlyStampsParse)
{
    // The epoch gives the stamp's layout: date, a T, the time with dots instead of colons, and a
    // Z.
    EXPECT_EQ(VersionStampOf(0), "1970-01-01T00.00.00Z");
    // The times rise, so each stamp must round-trip through ParseVersionStamp and also sort after
    // the one before it as a plain string.
    const std::time_t times[] = {0, 951782400 /* 29 February 2000 */, 1797130800, 4102444799};
    std::string previous;
    for (const std::time_t when : times) {
        const std::string stamp = VersionStampOf(when);
        std::time_t parsed = -1;
        EXPECT_TRUE(ParseVersionStamp(stamp, &parsed)) << stamp;
        EXPECT_EQ(parsed, when) << stamp;
        // previous starts empty, so the first stamp needs only to be non-empty to pass; after
        // that, string order must match time order.
        EXPECT_LT(previous, stamp);
        previous = stamp;
    }
    // Each rejected text differs from a stamp in one way: empty, no Z, a one-digit hour, a day
    // past the month's end, hour 24, a space for the T, or a trailing ".run". Only an exact whole
    // stamp parses.
    for (const char* notAStamp : {"", "2026-12-13T03.00.00", "2026-12-13T3.00.00Z", "2026-02-30T00.00.00Z",
                                  "2026-12-13T24.00.00Z", "2026-12-13 03.00.00Z", "2026-12-13T03.00.00Z.run"}) {
        std::time_t parsed = -1;
        EXPECT_FALSE(ParseVersionStamp(notAStamp, &parsed)) << notAStamp;
    }
}

// Names with every byte a line or a field could be confused by.
const std::vector<std::string> kAwkwardNames = {
    "plain", "with\ttab", "with\nline break", "100% sure", "deep/er/file", "caf\xC3\xA9", "bad\xFF\xFE" "bytes", "end\tok"};

// Two threads add names to one record at once; suffixing each name with its thread's index makes
// all sixteen distinct, so no line can hide a lost or merged one.
TEST(VersionRecordTest, WhatARunWroteDownIsReadBackFromAnyThread)
{
    const CTempDir dir;
    const CFd folder(OpenFolder(dir.Path()));
    CVersionRecord record;
    // The record is the file "run" in the temporary folder, written through the real system calls.
    ASSERT_EQ(record.Start(SystemCalls(), folder.Get(), "run"), 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 2; ++thread) {
        threads.emplace_back([&record, thread] {
            for (std::size_t i = 0; i < kAwkwardNames.size(); ++i)
                record.AddCreated(kAwkwardNames[i] + std::to_string(thread));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // End(true) marks the record ended and succeeded; both flags are read back below.
    ASSERT_EQ(record.End(true), 0);

    CVersionRecord::CContent content;
    ASSERT_EQ(CVersionRecord::Read(SystemCalls(), folder.Get(), "run", &content), 0);
    EXPECT_TRUE(content.bEnded);
    EXPECT_TRUE(content.bSucceeded);
    std::vector<std::string> expected;
    for (int thread = 0; thread < 2; ++thread) {
        for (const std::string& name : kAwkwardNames)
            expected.push_back(name + std::to_string(thread));
    }
    // The two threads interleave in no fixed order, so both lists are sorted before comparing.
    std::sort(expected.begin(), expected.end());
    std::sort(content.created.begin(), content.created.end());
    EXPECT_EQ(content.created, expected);
}

// Each of the 3000 names gets i % 97 extra bytes, so line lengths vary and lines fall across every
// boundary of the pieces Read takes.
TEST(VersionRecordTest, ARecordLargerThanOneReadIsReadWholeOrWithoutItsCreatedPaths)
{
    // Lines of every length cross the edges of the pieces a record is read in.
    const CTempDir dir;
    const CFd folder(OpenFolder(dir.Path()));
    CVersionRecord record;
    ASSERT_EQ(record.Start(SystemCalls(), folder.Get(), "run"), 0);
    for (std::size_t i = 0; i < 3000; ++i) {
        const std::string name = kAwkwardNames[i % kAwkwardNames.size()] + std::string(i % 97, 'x');
        record.AddCreated(name);
        record.AddSetAside(name);
    }
    ASSERT_EQ(record.End(true), 0);
    // Parse over the whole file text is the reference that the piecewise Read must match.
    const CVersionRecord::CContent parsed = CVersionRecord::Parse(ReadWholeFile(dir.Path("run")));
    ASSERT_EQ(parsed.created.size(), 3000U);

    CVersionRecord::CContent whole;
    ASSERT_EQ(CVersionRecord::Read(SystemCalls(), folder.Get(), "run", &whole), 0);
    EXPECT_EQ(whole.created, parsed.created);
    EXPECT_EQ(whole.setAside, parsed.setAside);
    EXPECT_TRUE(whole.bEnded && whole.bSucceeded);
    CVersionRecord::CContent withoutCreated;
    // WithoutCreated leaves the created list empty but still yields the set-aside paths and both
    // end flags.
    ASSERT_EQ(CVersionRecord::Read(SystemCalls(), folder.Get(), "run", &withoutCreated,
                                   CVersionRecord::EParts::WithoutCreated),
              0);
    EXPECT_TRUE(withoutCreated.created.empty());
    EXPECT_EQ(withoutCreated.setAside, parsed.setAside);
    EXPECT_TRUE(withoutCreated.bEnded && withoutCreated.bSucceeded);
}

// The record is cut after every byte from 0 to its full length, and each prefix must parse without
// error.
TEST(VersionRecordTest, ARecordCutAtAnyByteIsReadAsTheWholeLinesBeforeTheCut)
{
    const CTempDir dir;
    const CFd folder(OpenFolder(dir.Path()));
    CVersionRecord record;
    ASSERT_EQ(record.Start(SystemCalls(), folder.Get(), "run"), 0);
    // Each name is added as created, then as set aside, so at any cut the created lines lead the
    // set-aside ones by at most one.
    for (const std::string& name : kAwkwardNames) {
        record.AddCreated(name);
        record.AddSetAside(name);
    }
    // End(false) is used, so bSucceeded must stay false at every cut, even the uncut text.
    ASSERT_EQ(record.End(false), 0);
    const std::string text = ReadWholeFile(dir.Path("run"));

    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(text.size()) + " bytes");
        const CVersionRecord::CContent content = CVersionRecord::Parse(text.substr(0, cut));
        // Whatever is parsed must be a leading run of kAwkwardNames in order; a torn last line
        // must be dropped, not kept half-read.
        ASSERT_LE(content.created.size(), kAwkwardNames.size());
        EXPECT_EQ(content.created,
                  std::vector<std::string>(kAwkwardNames.begin(), kAwkwardNames.begin() + content.created.size()));
        EXPECT_EQ(content.setAside,
                  std::vector<std::string>(kAwkwardNames.begin(), kAwkwardNames.begin() + content.setAside.size()));
        // The subtraction is unsigned, so more set-aside lines than created ones would wrap to a
        // huge value and fail as well.
        EXPECT_LE(content.created.size() - content.setAside.size(), 1U) << "lines read out of order";
        // The end mark counts only once the very last byte is present.
        EXPECT_EQ(content.bEnded, cut == text.size());
        EXPECT_FALSE(content.bSucceeded);
    }
}

// A copy with a file, a nested file, a folder and the copy's own root among what a run sets aside.
class VersionRunTest : public ::testing::Test
{
protected:
    // Three entries of the folder item "copy" and a file item "single" beside it; each holds known
    // text that WhereEach looks for.
    void SetUp() override
    {
        m_dir.CreateFile("dest/copy/notes", "old notes");
        m_dir.CreateFile("dest/copy/a/b/deep", "old deep");
        m_dir.CreateFile("dest/copy/gone/inside", "old inside");
        m_dir.CreateFile("dest/single", "a file item's copy");
    }

    // Sets the four entries aside through calls, as one run at when.
    void SetAsideAll(CSystemCalls& calls, std::time_t when) const
    {
        // Descriptors of each entry's parent folder are opened before the run, because SetAside
        // takes the parent and the bare name.
        const CFd copy(OpenFolder(m_dir.Path("dest/copy")));
        const CFd deep(OpenFolder(m_dir.Path("dest/copy/a/b")));
        const CFd dest(OpenFolder(m_dir.Path("dest")));
        // One run covers the copy's three entries and also writes down "new" as created; the file
        // item gets a separate run with its own versions folder.
        CVersionRun run(calls, m_dir.Path("dest/copy"), when);
        run.SetAside(copy.Get(), "notes", m_dir.Path("dest/copy/notes"));
        run.SetAside(deep.Get(), "deep", m_dir.Path("dest/copy/a/b/deep"));
        run.SetAside(copy.Get(), "gone", m_dir.Path("dest/copy/gone"));
        run.AddCreated(m_dir.Path("dest/copy/new"));
        run.End(true);
        CVersionRun single(calls, m_dir.Path("dest/single"), when);
        single.SetAside(dest.Get(), "single", m_dir.Path("dest/single"));
        single.End(true);
    }

    // Where each entry is: its place in the copy, or the versions of its copy under stamp, by the content
    // it holds there.
    std::vector<std::string> WhereEach(const std::string& stamp) const
    {
        // Each entry must be in exactly one place, its original path or the run's stamp folder;
        // both or neither reads as LOST.
        std::vector<std::string> where;
        const std::pair<const char*, const char*> entries[] = {
            {"copy/notes", "old notes"}, {"copy/a/b/deep", "old deep"}, {"copy/gone/inside", "old inside"},
            {"single", "a file item's copy"}};
        for (const auto& [relative, content] : entries) {
            const bool inPlace = ReadWholeFile(m_dir.Path("dest/") + relative) == content;
            // The item is the path's first part, so "copy/a/b/deep" is looked for at
            // VersionsFolderOf(dest/copy)/stamp/copy/a/b/deep, and "single" under the versions
            // folder of dest/single.
            const std::string copy = m_dir.Path("dest/") + std::string(relative).substr(0, std::string(relative).find('/'));
            const bool kept = ReadWholeFile(VersionsFolderOf(copy) + "/" + stamp + "/" + relative) == content;
            where.push_back(std::string(relative) + (inPlace && !kept ? ": in place" : !inPlace && kept ? ": kept" : ": LOST"));
        }
        return where;
    }

    CTempDir m_dir;
};

TEST_F(VersionRunTest, WhatARunSetsAsideIsMovedUnderItsStampWithItsPathAndWhatItCreatedIsWrittenDown)
{
    // A fixed time, so the stamp and the folders the run makes are known in advance.
    constexpr std::time_t kWhen = 1797130800;
    SetAsideAll(SystemCalls(), kWhen);
    const std::string stamp = VersionStampOf(kWhen);
    EXPECT_EQ(WhereEach(stamp), (std::vector<std::string>{"copy/notes: kept", "copy/a/b/deep: kept",
                                                             "copy/gone/inside: kept", "single: kept"}));
    CVersionRecord::CContent record;
    const CFd folder(OpenFolder(VersionsFolderOf(m_dir.Path("dest/copy"))));
    ASSERT_EQ(CVersionRecord::Read(SystemCalls(), folder.Get(), stamp + ".run", &record), 0);
    EXPECT_EQ(record.created, std::vector<std::string>{"copy/new"});
    // Set-aside paths start with the item's own name, and a folder ("copy/gone") is written once,
    // not per file inside it.
    EXPECT_EQ(record.setAside, (std::vector<std::string>{"copy/notes", "copy/a/b/deep", "copy/gone"}));
    EXPECT_TRUE(record.bEnded && record.bSucceeded);

    // A second run in the same second keeps its own.
    m_dir.CreateFile("dest/copy/notes", "newer notes");
    const CFd copy(OpenFolder(m_dir.Path("dest/copy")));
    // The same time as the first run: its stamp folder exists, so this run takes the next second,
    // as checked below.
    CVersionRun again(SystemCalls(), m_dir.Path("dest/copy"), kWhen);
    ASSERT_EQ(again.SetAside(copy.Get(), "notes", m_dir.Path("dest/copy/notes")), 0);
    EXPECT_EQ(again.Stamp(), VersionStampOf(kWhen + 1));
    EXPECT_EQ(ReadWholeFile(VersionsFolderOf(m_dir.Path("dest/copy")) + "/" + again.Stamp() + "/copy/notes"),
              "newer notes");
}

// A run with nothing set aside ends with an empty stamp and leaves no trace in dest.
TEST_F(VersionRunTest, ARunThatKeepsNothingMakesNothing)
{
    CVersionRun run(SystemCalls(), m_dir.Path("dest/copy"), 1797130800);
    EXPECT_EQ(run.End(true), 0);
    EXPECT_TRUE(run.Stamp().empty());
    struct stat st = {};
    // The folder dest/.zephyrcask must not have been created by this run.
    EXPECT_NE(::stat(m_dir.Path("dest/.zephyrcask").c_str(), &st), 0);
}

// After a stop at any changing call, every entry must be at its original path or under the stamp,
// never at both and never at neither.
TEST_F(VersionRunTest, AKillAtAnyChangingCallLeavesEachEntryInItsPlaceOrAmongTheVersions)
{
    constexpr std::time_t kWhen = 1797130800;
    CFaultyCalls counted;
    counted.StartCounting();
    // Counted on the fixture's tree, then stopped at every call on a fresh copy of it.
    const std::string pristine = m_dir.Path("pristine");
    // The pristine copy is taken before the counting run changes the tree, so each stopped run
    // below starts from the same state.
    ASSERT_EQ(std::system(("cp -a '" + m_dir.Path("dest") + "' '" + pristine + "'").c_str()), 0);
    // The counting pass runs the whole job once; its count bounds the loop that stops at each call
    // in turn.
    SetAsideAll(counted, kWhen);
    const long calls = counted.Counted();
    ASSERT_GT(calls, 4);
    for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE("stopped at changing call " + std::to_string(n) + " of " + std::to_string(calls));
        // Each pass restores dest from the pristine copy, so earlier stops leave nothing behind.
        ASSERT_EQ(std::system(("rm -rf '" + m_dir.Path("dest") + "' && cp -a '" + pristine + "' '" +
                               m_dir.Path("dest") + "'").c_str()),
                  0);
        // DiesAt is expected to report that the job was stopped; false would mean it finished
        // before reaching call n.
        EXPECT_TRUE(CFaultyCalls::DiesAt(n, [&](CFaultyCalls& stopping) { SetAsideAll(stopping, kWhen); }))
            << "the run ended before its call";
        for (const std::string& where : WhereEach(VersionStampOf(kWhen)))
            EXPECT_EQ(where.find("LOST"), std::string::npos) << where;
    }
}

// The first backup only creates, so its record lists every path, the copy's root among them; later
// backups keep what they overwrite or remove.
TEST(VersionsMirrorTest, ABackupKeepsWhatItReplacesOrRemovesAndWritesDownWhatItCreates)
{
    const CTempDir dir;
    dir.CreateFile("source/edited", "first", 1000000000);
    dir.CreateFile("source/folder/kept", "kept", 1000000000);
    dir.CreateFile("source/deleted", "deleted", 1000000000);
    const std::string copy = dir.Path("dest/copy");
    std::string first;
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("source"), copy, 1797130800, &first).bSucceeded);
    const CFd versions(OpenFolder(VersionsFolderOf(copy)));
    CVersionRecord::CContent record;
    ASSERT_EQ(CVersionRecord::Read(SystemCalls(), versions.Get(), first + ".run", &record), 0);
    std::sort(record.created.begin(), record.created.end());
    EXPECT_EQ(record.created, (std::vector<std::string>{"copy", "copy/deleted", "copy/edited", "copy/folder",
                                                         "copy/folder/kept"}));

    dir.CreateFile("source/edited", "second", 1000000100);
    ::unlink(dir.Path("source/deleted").c_str());
    dir.CreateFile("source/added", "added");
    std::string second;
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("source"), copy, 1797130900, &second).bSucceeded);
    // The copy mirrors the source, while the old text of both changed entries sits under the
    // second stamp.
    EXPECT_EQ(ListTree(copy), ListTree(dir.Path("source")));
    const std::string kept = VersionsFolderOf(copy) + "/" + second + "/copy/";
    EXPECT_EQ(ReadWholeFile(kept + "edited"), "first");
    EXPECT_EQ(ReadWholeFile(kept + "deleted"), "deleted");
    ASSERT_EQ(CVersionRecord::Read(SystemCalls(), versions.Get(), second + ".run", &record), 0);
    EXPECT_EQ(record.created, std::vector<std::string>{"copy/added"});
    std::sort(record.setAside.begin(), record.setAside.end());
    EXPECT_EQ(record.setAside, (std::vector<std::string>{"copy/deleted", "copy/edited"}));
    EXPECT_TRUE(record.bEnded && record.bSucceeded);

    // An unchanged repeat keeps and writes nothing.
    std::string third;
    // Nothing changed since the second backup, so no run is made and the stamp stays empty.
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("source"), copy, 1797131000, &third).bSucceeded);
    EXPECT_TRUE(third.empty());
}

// Whether every run listed has all it set aside, whole: what a listing must never misread.
std::vector<std::string> RunsMissingVersions(const std::string& copy)
{
    std::vector<CVersionRunInfo> runs;
    EXPECT_EQ(ListVersionRuns(SystemCalls(), copy, &runs), 0);
    std::vector<std::string> missing;
    for (const CVersionRunInfo& run : runs) {
        for (const std::string& relative : run.record.setAside) {
            const std::string kept = VersionsFolderOf(copy) + "/" + run.strStamp + "/" + relative;
            if (ReadWholeFile(kept).empty())
                missing.push_back(run.strStamp + " " + relative);
        }
    }
    return missing;
}

TEST(VersionHistoryTest, TheOldestVersionsGoFirstAndAStoppedRemovalLeavesNothingMisread)
{
    const CTempDir dir;
    const std::string copy = dir.Path("dest/copy");
    std::string stamp;
    // Three backups, each changing both files, leave three runs a hundred seconds apart.
    for (int run = 0; run < 3; ++run) {
        dir.CreateFile("source/file", "version " + std::to_string(run), 1000000000 + run);
        dir.CreateFile("source/folder/inside", "inside " + std::to_string(run), 1000000000 + run);
        ASSERT_TRUE(BackUpKeepingVersions(dir.Path("source"), copy, 1797130800 + 100 * run, &stamp).bSucceeded);
    }
    std::vector<CVersionRunInfo> runs;
    ASSERT_EQ(ListVersionRuns(SystemCalls(), copy, &runs), 0);
    ASSERT_EQ(runs.size(), 3U);
    // Runs are listed oldest first: index 1 is the second backup, at the base time plus 100.
    EXPECT_EQ(runs[1].when, 1797130900);
    // The third run holds what the third backup replaced, which is the second backup's text
    // "version 1".
    EXPECT_EQ(ReadWholeFile(VersionsFolderOf(copy) + "/" + runs[2].strStamp + "/copy/file"), "version 1");

    // The first backup kept nothing but its record; the second kept the first's file and folder.
    std::string dropped;
    // The oldest run goes first; the second drop, counted, removes the next-oldest and leaves one
    // run.
    ASSERT_EQ(DropOldestVersions(SystemCalls(), copy, &dropped), 0);
    EXPECT_EQ(dropped, runs[0].strStamp);
    const std::string pristine = dir.Path("pristine");
    ASSERT_EQ(std::system(("cp -a '" + dir.Path("dest") + "' '" + pristine + "'").c_str()), 0);
    CFaultyCalls counted;
    counted.StartCounting();
    ASSERT_EQ(DropOldestVersions(counted, copy, &dropped), 0);
    EXPECT_EQ(dropped, runs[1].strStamp);
    ASSERT_EQ(ListVersionRuns(SystemCalls(), copy, &runs), 0);
    EXPECT_EQ(runs.size(), 1U);
    EXPECT_FALSE(ReadWholeFile(VersionsFolderOf(copy) + "/" + runs[0].strStamp + "/copy/file").empty());
    const long calls = counted.Counted();
    ASSERT_GT(calls, 3) << "the record, the file, the folder's file and the folders";
    // After a stop at any call of that second drop, no run still listed may miss a file, and a
    // full drop afterwards must finish.
    for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE("stopped at changing call " + std::to_string(n) + " of " + std::to_string(calls));
        ASSERT_EQ(std::system(("rm -rf '" + dir.Path("dest") + "' && cp -a '" + pristine + "' '" + dir.Path("dest") +
                               "'").c_str()),
                  0);
        CFaultyCalls::DiesAt(n, [&](CFaultyCalls& stopping) {
            std::string ignored;
            DropOldestVersions(stopping, copy, &ignored);
        });
        EXPECT_EQ(RunsMissingVersions(copy), std::vector<std::string>{});
        ASSERT_EQ(DropOldestVersions(SystemCalls(), copy, &dropped), 0) << "the next removal finishes the job";
        EXPECT_EQ(RunsMissingVersions(copy), std::vector<std::string>{});
    }
}

TEST(AsOfRebuildTest, EachOfFiveBackupsComesBackExactlyAsTheTreeWasThenWholeAndEntryByEntry)
{
    const CTempDir dir;
    const CChangingHistory history = BackUpAChangingTree(dir);
    // An ASSERT inside the helper only leaves the helper, so its failures are checked here before
    // the history is used.
    ASSERT_FALSE(HasFailure());
    const std::string& copy = history.strCopy;
    const std::vector<std::string>& stamps = history.stamps;
    const std::vector<std::string>& snapshots = history.snapshots;
    // Every entry any backup had, in each of the ways it changed: edited, removed, added, renamed away,
    // a file become a folder and a folder become a file.
    const std::vector<std::string> entries = {"notes", "photos", "photos/a.jpg", "photos/old", "photos/old/b.jpg",
                                              "photos/renamed/b.jpg", "becomes folder", "becomes folder/inside",
                                              "added"};
    // Each backup is rebuilt twice: the whole tree against its snapshot, then each entry alone.
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        SCOPED_TRACE("as of backup " + std::to_string(i + 1));
        CRecordingMonitor monitor;
        const std::string target = dir.Path("as of " + std::to_string(i + 1));
        ASSERT_TRUE(RebuildAsOf(copy, stamps[i], target, monitor).bSucceeded);
        EXPECT_EQ(ListTree(target), ListTree(snapshots[i]));
        for (const std::string& entry : entries) {
            SCOPED_TRACE(entry);
            const std::string one = dir.Path("one entry");
            // The overload taking an entry rebuilds just that path into one.
            ASSERT_TRUE(RebuildAsOf(copy, stamps[i], entry, one, monitor).bSucceeded);
            const std::string then = snapshots[i] + "/" + entry;
            struct stat st = {};
            // An entry the snapshot lacks must also be absent from the rebuilt target.
            if (::lstat(then.c_str(), &st) != 0) {
                EXPECT_NE(::lstat(one.c_str(), &st), 0) << "it was not there then";
                continue;
            }
            EXPECT_EQ(ListTree(one), ListTree(then));
            if (S_ISREG(st.st_mode)) {
                EXPECT_EQ(ReadWholeFile(one), ReadWholeFile(then));
            }
            // The single-entry target is removed so the next entry is rebuilt into a fresh path.
            ASSERT_EQ(std::system(("rm -rf '" + one + "'").c_str()), 0);
        }
    }
    // The rebuilds must leave the copy exactly as the last backup made it.
    EXPECT_EQ(ListTree(copy), ListTree(snapshots.back())) << "the copy is only read";
}

TEST(VersionHistoryTest, AFullDriveDropsTheOldestVersionsAndTheBackupGoesOn)
{
    const CTempDir dir;
    const std::string copy = dir.Path("dest/copy");
    std::vector<std::string> stamps;
    for (int run = 0; run < 3; ++run) {
        dir.CreateFile("source/file", "version " + std::to_string(run), 1000000000 + run);
        std::string stamp;
        ASSERT_TRUE(BackUpKeepingVersions(dir.Path("source"), copy, 1797130800 + 100 * run, &stamp).bSucceeded);
        stamps.push_back(stamp);
    }
    dir.CreateFile("source/file", "version 3", 1000000003);
    CFaultyCalls full;
    // Two writes fail with ENOSPC as a full drive would; each failure makes the backup drop the
    // oldest run and go on.
    full.FailOne(ESystemCall::Write, ENOSPC);
    full.FailOne(ESystemCall::Write, ENOSPC, {}, 1);
    std::string stamp;
    std::vector<std::string> dropped;
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("source"), copy, 1797131100, &stamp, full, &dropped).bSucceeded);
    EXPECT_EQ(ReadWholeFile(copy + "/file"), "version 3");
    EXPECT_EQ(dropped, (std::vector<std::string>{stamps[0], stamps[1]})) << "the oldest first, one per full write";
    std::vector<CVersionRunInfo> runs;
    ASSERT_EQ(ListVersionRuns(SystemCalls(), copy, &runs), 0);
    // Of the three earlier runs, only the third remains beside the new run, so two are listed.
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[0].strStamp, stamps[2]);
    // The new run holds what it replaced, the third backup's "version 2".
    EXPECT_EQ(ReadWholeFile(VersionsFolderOf(copy) + "/" + stamp + "/copy/file"), "version 2");
}

// A drive on which one file cannot be read to its end: what no real file system in a test can be made to do.
class CUnreadableFileCalls final : public CSystemCalls
{
public:
    // Makes every read of one named file fail with EIO, while passing all other calls to the real
    // system calls.
    explicit CUnreadableFileCalls(std::string name) : m_strName(std::move(name)) {}

    int OpenAt(int dirFd, const char* name, int flags, mode_t mode) override
    {
        const int fd = CSystemCalls::OpenAt(dirFd, name, flags, mode);
        // The match is on the bare name given to OpenAt, so a file of that name in any folder is
        // caught; the last such open wins.
        if (fd >= 0 && m_strName == name)
            m_nFd = fd;
        return fd;
    }
    ssize_t Read(int fd, void* data, std::size_t size) override
    {
        // m_nFd starts at -1, which no open descriptor equals, so until a match every read goes
        // through.
        if (fd != m_nFd)
            return CSystemCalls::Read(fd, data, size);
        errno = EIO;
        return -1;
    }

private:
    std::string m_strName;
    int m_nFd = -1;
};

// Only the second backup replaced the file, so there is exactly one kept file, and checking it
// must read it through the callback.
TEST(VersionsCheckTest, AKeptFileThatCannotBeReadToItsEndIsAProblemAtItsPath)
{
    const CTempDir dir;
    const std::string copy = dir.Path("dest/copy");
    std::string stamp;
    dir.CreateFile("source/file", "first", 1000000000);
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("source"), copy, 1797130800, &stamp).bSucceeded);
    dir.CreateFile("source/file", "second", 1000000100);
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("source"), copy, 1797130900, &stamp).bSucceeded);
    std::vector<std::string> read;
    // With real calls the check finds no problem and reports the one kept file by its full path.
    EXPECT_EQ(CheckVersions(copy, [&read](const std::string& path, std::uint64_t) { read.push_back(path); }),
              std::vector<CDifference>{});
    const std::string kept = VersionsFolderOf(copy) + "/" + stamp + "/copy/file";
    EXPECT_EQ(read, std::vector<std::string>{kept});

    CUnreadableFileCalls failing("file");
    // When that file cannot be read, the check returns one "unreadable" difference naming the path
    // and the EIO message.
    EXPECT_EQ(CheckVersions(copy, {}, failing), (std::vector<CDifference>{{"unreadable", kept, std::strerror(EIO)}}));
}

// The copy holds a link leading outside; a record that names a path below that link must not
// affect the target.
TEST(AsOfRebuildTest, ARebuildNeverReachesThroughALinkInTheRebuiltTree)
{
    // A record that names an entry below a link of the copy (a damaged one, or written by hand): undoing
    // it must not touch what the link leads to.
    const CTempDir dir;
    dir.CreateFile("outside/x", "not the copy's");
    dir.CreateFile("dest/copy/file", "file");
    ::symlink(dir.Path("outside").c_str(), dir.Path("dest/copy/link").c_str());
    ASSERT_EQ(std::system(("mkdir -p '" + VersionsFolderOf(dir.Path("dest/copy")) + "'").c_str()), 0);
    const CFd versions(OpenFolder(VersionsFolderOf(dir.Path("dest/copy"))));
    CVersionRecord record;
    ASSERT_EQ(record.Start(SystemCalls(), versions.Get(), VersionStampOf(1797130800) + ".run"), 0);
    // The created path and its attributes run through the link, so acting on them through it would
    // reach outside/x.
    record.AddCreated("copy/link/x");
    // The attributes are value-initialised, so applying them through the link would leave
    // outside/x with a modification time of 0, which the last check catches.
    record.AddAttributes("copy/link/x", {});
    ASSERT_EQ(record.End(true), 0);

    CRecordingMonitor monitor;
    // The rebuild's result is not checked; only what it leaves outside matters.
    RebuildAsOf(dir.Path("dest/copy"), "", dir.Path("rebuilt"), monitor);
    EXPECT_EQ(ReadWholeFile(dir.Path("outside/x")), "not the copy's");
    struct stat st = {};
    ASSERT_EQ(::stat(dir.Path("outside/x").c_str(), &st), 0);
    EXPECT_NE(st.st_mtime, 0) << "its times were given away";
}

} // namespace
