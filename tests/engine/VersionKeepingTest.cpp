#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/AsOfRebuild.h"
#include "engine/VersionHistory.h"
#include "engine/VersionKeeping.h"
#include "engine/VersionStamp.h"
#include "support/CFaultyCalls.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/KeptVersions.h"
#include "support/TreeListing.h"
#include "support/VersionedBackups.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

// "2026-12-13 12:00" as UTC. The times of these tests lie far enough from midnight that the day and the
// month are the same wherever the machine is.
std::time_t Utc(const char* text)
{
    std::tm parts = {};
    ::strptime(text, "%Y-%m-%d %H:%M", &parts);
    return ::timegm(&parts);
}

const std::time_t kNow = Utc("2026-12-13 12:00");

TEST(VersionKeepingTest, EveryTimeForTheFirstDaysThenTheLastOfEachDayThenTheLastOfEachMonth)
{
    const struct
    {
        const char* when;
        bool folded;         // by an earlier thinning
        bool keptByDefault;  // 30 days, then daily for 6 months
        bool keptByWeekRule; // 7 days, then daily for 1 month
    } cases[] = {
        {"2025-11-20 09:00", false, true, true},    // the last of its month
        {"2026-03-02 09:00", false, false, false},  // not the last of its month
        {"2026-03-02 15:00", false, false, false},  // nor this
        {"2026-03-30 15:00", true, false, false},   // folded stays folded
        {"2026-03-31 15:00", false, true, true},    // the last of March
        {"2026-06-20 09:00", false, false, false},  // daily by default, but not the last of its day
        {"2026-06-20 15:00", false, true, false},   // the last of its day; by the week rule not of June
        {"2026-06-21 15:00", false, true, true},    // the last of June
        {"2026-11-10 09:00", false, false, false},
        {"2026-11-10 15:00", false, true, false},   // the last of its day; by the week rule not of November
        {"2026-11-20 09:00", false, true, false},   // within 30 days: every one
        {"2026-11-20 15:00", false, true, true},
        {"2026-12-12 09:00", false, true, true},    // within 7 days
        {"2026-12-13 10:00", true, false, false},   // folded, though new
        {"2026-12-13 11:00", false, true, true},    // the newest
    };
    std::vector<CVersionRunInfo> runs;
    for (const auto& c : cases) {
        CVersionRunInfo run;
        run.when = Utc(c.when);
        run.strStamp = VersionStampOf(run.when);
        run.record.bFolded = c.folded;
        runs.push_back(run);
    }
    const std::vector<bool> byDefault = KeptByRule(runs, kNow, CKeepingRule{});
    const std::vector<bool> byWeekRule = KeptByRule(runs, kNow, CKeepingRule{7, 1});
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(byDefault[i], cases[i].keptByDefault) << cases[i].when;
        EXPECT_EQ(byWeekRule[i], cases[i].keptByWeekRule) << cases[i].when << " by the week rule";
    }
    // However old, the newest time is kept.
    EXPECT_EQ(KeptByRule({runs[1], runs[2]}, kNow, CKeepingRule{0, 0}), (std::vector<bool>{false, true}));
}

// Every path below the versions folder but the records, each with its bytes: what thinning leaves.
std::vector<std::string> VersionsHeld(const std::string& copy)
{
    std::vector<std::string> held;
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& folder,
                                                                           const std::string& relative) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || (relative.empty() && name.ends_with(".run")))
                continue;
            const std::string path = folder + "/" + name;
            struct stat st = {};
            ::lstat(path.c_str(), &st);
            held.push_back(relative + name + (S_ISREG(st.st_mode) ? " " + ReadWholeFile(path) : ""));
            if (S_ISDIR(st.st_mode))
                walk(path, relative + name + "/");
        }
        ::closedir(dir);
    };
    walk(VersionsFolderOf(copy), "");
    std::sort(held.begin(), held.end());
    return held;
}

// A history of backups over a year, a file edited at each and a folder that comes and goes and becomes a
// file, with the tree as it was at each backup.
class ThinnedHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* times[] = {"2026-03-10 12:00", "2026-04-03 12:00", "2026-04-20 09:00", "2026-04-20 15:00",
                               "2026-08-01 09:00", "2026-08-01 15:00", "2026-08-02 15:00", "2026-11-01 09:00",
                               "2026-11-01 15:00", "2026-12-01 09:00", "2026-12-01 15:00"};
        for (std::size_t i = 0; i < std::size(times); ++i) {
            const std::string n = std::to_string(i);
            m_dir.CreateFile("source/diary", "day " + n, 1000000000 + static_cast<std::time_t>(i));
            if (i % 3 == 0) {
                ::unlink(m_dir.Path("source/album").c_str());
                m_dir.CreateFile("source/album/photo " + n, "photo " + n, 1000000000);
            } else if (i % 3 == 1) {
                ASSERT_EQ(std::system(("rm -rf '" + m_dir.Path("source/album") + "'").c_str()), 0);
            } else {
                m_dir.CreateFile("source/album", "album file " + n, 1000000000);
            }
            std::string stamp;
            ASSERT_TRUE(BackUpKeepingVersions(m_dir.Path("source"), m_copy, Utc(times[i]), &stamp).bSucceeded);
            m_snapshots[stamp] = m_dir.Path("snapshot " + n);
            ASSERT_EQ(std::system(("cp -a '" + m_dir.Path("source") + "' '" + m_snapshots[stamp] + "'").c_str()), 0);
        }
    }

    // The times listed, each checked to come back exactly as the tree was then.
    std::vector<std::string> TimesComingBackWhole()
    {
        std::vector<CVersionRunInfo> runs;
        EXPECT_EQ(ListVersionRuns(SystemCalls(), m_copy, &runs), 0);
        std::vector<std::string> times;
        for (const CVersionRunInfo& run : runs) {
            if (!run.IsRestorePoint())
                continue;
            times.push_back(run.strStamp);
            const std::string target = m_dir.Path("rebuilt");
            CRecordingMonitor monitor;
            EXPECT_TRUE(RebuildAsOf(m_copy, run.strStamp, target, monitor).bSucceeded);
            EXPECT_EQ(ListTree(target), ListTree(m_snapshots[run.strStamp])) << "as of " << run.strStamp;
            EXPECT_EQ(std::system(("rm -rf '" + target + "'").c_str()), 0);
        }
        return times;
    }

    CTempDir m_dir;
    const std::string m_copy = m_dir.Path("dest/copy");
    std::map<std::string, std::string> m_snapshots; // by stamp
};

TEST_F(ThinnedHistoryTest, TheTimesTheRuleKeepsComeBackWholeAndNoVersionNoneOfThemNeedsStays)
{
    std::vector<CVersionRunInfo> runs;
    ASSERT_EQ(ListVersionRuns(SystemCalls(), m_copy, &runs), 0);
    const std::vector<bool> kept = KeptByRule(runs, kNow, CKeepingRule{});
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (kept[i])
            expected.push_back(runs[i].strStamp);
    }
    ASSERT_EQ(expected.size(), 7U) << "March, April, two days of August, one of November, two of December";

    std::vector<std::string> folded;
    ASSERT_EQ(ThinVersions(SystemCalls(), m_copy, kNow, CKeepingRule{}, &folded), 0);
    EXPECT_EQ(folded.size(), 4U);
    EXPECT_EQ(TimesComingBackWhole(), expected);
    // The diary's versions left are its text at each time kept but the newest: one each, the rest gone.
    std::vector<std::string> diaries;
    for (const std::string& held : VersionsHeld(m_copy)) {
        if (held.find("/copy/diary ") != std::string::npos)
            diaries.push_back(held.substr(held.find("/copy/diary ") + 12));
    }
    std::vector<std::string> texts;
    for (std::size_t i = 0; i + 1 < expected.size(); ++i)
        texts.push_back(ReadWholeFile(m_snapshots[expected[i]] + "/diary"));
    std::sort(diaries.begin(), diaries.end());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(diaries, texts);

    const std::vector<std::string> thinned = VersionsHeld(m_copy);
    ASSERT_EQ(ThinVersions(SystemCalls(), m_copy, kNow, CKeepingRule{}, &folded), 0);
    EXPECT_EQ(VersionsHeld(m_copy), thinned) << "a second thinning finds nothing more to do";
}

TEST_F(ThinnedHistoryTest, AKillAtAnyChangingCallLeavesEveryTimeListedWholeAndTheNextThinningFinishes)
{
    const std::string pristine = m_dir.Path("pristine");
    ASSERT_EQ(std::system(("cp -a '" + m_dir.Path("dest") + "' '" + pristine + "'").c_str()), 0);
    CFaultyCalls counted;
    counted.StartCounting();
    ASSERT_EQ(ThinVersions(counted, m_copy, kNow, CKeepingRule{}), 0);
    const long calls = counted.Counted();
    const std::vector<std::string> thinned = VersionsHeld(m_copy);
    const std::vector<std::string> times = TimesComingBackWhole();
    ASSERT_GT(calls, 10);
    for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE("stopped at changing call " + std::to_string(n) + " of " + std::to_string(calls));
        ASSERT_EQ(std::system(("rm -rf '" + m_dir.Path("dest") + "' && cp -a '" + pristine + "' '" +
                               m_dir.Path("dest") + "'").c_str()),
                  0);
        CFaultyCalls::DiesAt(n, [&](CFaultyCalls& stopping) { ThinVersions(stopping, m_copy, kNow, CKeepingRule{}); });
        TimesComingBackWhole();
        ASSERT_EQ(ThinVersions(SystemCalls(), m_copy, kNow, CKeepingRule{}), 0);
        EXPECT_EQ(TimesComingBackWhole(), times);
        EXPECT_EQ(VersionsHeld(m_copy), thinned);
    }
}

} // namespace
