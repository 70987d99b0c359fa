#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/ChosenEntries.h"
#include "engine/CVersionRecord.h"
#include "engine/RestorePoints.h"
#include "engine/VersionHistory.h"
#include "platform/CFd.h"
#include "platform/Folders.h"
#include "support/CTempDir.h"
#include "support/VersionedBackups.h"

namespace {

std::vector<std::string> Stamps(const std::vector<CRestorePoint>& points)
{
    std::vector<std::string> stamps;
    for (const CRestorePoint& point : points)
        stamps.push_back(point.strStamp);
    return stamps;
}

} // namespace

// The backups offered are those of every item's copy, one per stamp, newest first; a run folded into the
// next is not offered.
TEST(RestoreChoiceTest, TheBackupsOfEveryCopyAreOfferedOncePerStampNewestFirst)
{
    const CTempDir dir;
    std::string stamps[4];
    dir.CreateFile("one/file", "1", 1000000000);
    dir.CreateFile("two/file", "2", 1000000000);
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("one"), dir.Path("save/one"), 1797130800, &stamps[0]).bSucceeded);
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("two"), dir.Path("save/two"), 1797130800, &stamps[1]).bSucceeded);
    dir.CreateFile("two/file", "2 edited", 1000000100);
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("two"), dir.Path("save/two"), 1797130900, &stamps[2]).bSucceeded);
    dir.CreateFile("one/file", "1 edited", 1000000200);
    ASSERT_TRUE(BackUpKeepingVersions(dir.Path("one"), dir.Path("save/one"), 1797131000, &stamps[3]).bSucceeded);
    ASSERT_EQ(stamps[0], stamps[1]);
    const std::vector<std::string> copies = {dir.Path("save/one"), dir.Path("save/two")};
    std::vector<CRestorePoint> points;
    std::string unreadable;
    ASSERT_EQ(ListRestorePoints(copies, &points, &unreadable), 0);
    EXPECT_EQ(Stamps(points), (std::vector<std::string>{stamps[3], stamps[2], stamps[0]}));
    EXPECT_EQ(points.back().when, 1797130800);

    const CFd versions(OpenFolder(VersionsFolderOf(copies[1])));
    ASSERT_EQ(CVersionRecord::MarkFolded(SystemCalls(), versions.Get(), VersionRecordNameOf(stamps[2])), 0);
    ASSERT_EQ(ListRestorePoints(copies, &points, &unreadable), 0);
    EXPECT_EQ(Stamps(points), (std::vector<std::string>{stamps[3], stamps[0]}));
}

// Entries made in a folder each under its own name: a ticked folder brings along what is ticked inside
// it; a folder in a copy or among its versions, two entries of one name, or a name taken there are
// refused before anything is made.
TEST(RestoreChoiceTest, ChosenEntriesAreMadeUnderTheirOwnNamesOrRefused)
{
    const CTempDir dir;
    const std::string into = dir.CreateDir("into");
    const std::string copy = "/save/docs";
    dir.CreateFile("into/taken", "there already");
    const struct
    {
        const char* name;
        std::vector<CChosenEntry> chosen;
        std::vector<std::string> outermost; // item:below of each entry left
        std::string refusal;                // how the refusal starts; empty when there is none
        std::string strInto = {};           // the folder they are made in, when not into
    } cases[] = {
        {"two files", {{0, "a", "a"}, {0, "b", "b"}}, {"0:a", "0:b"}, ""},
        {"a folder and what is inside it", {{0, "f/x", "x"}, {0, "f", "f"}, {0, "f/y/z", "z"}}, {"0:f"}, ""},
        {"a name that only starts like the folder's", {{0, "f", "f"}, {0, "fx", "fx"}}, {"0:f", "0:fx"}, ""},
        {"a whole copy and an entry of it", {{1, "", "docs"}, {1, "a", "a"}}, {"1:"}, ""},
        {"one path in two copies",
         {{0, "a", "a"}, {1, "a", "a"}},
         {"0:a", "1:a"},
         "Two of the chosen entries are named \"a\""},
        {"a name taken in the folder", {{0, "d/taken", "taken"}}, {"0:d/taken"}, "\"taken\" is in " + into},
        {"a folder in a copy",
         {{0, "a", "a"}},
         {"0:a"},
         copy + "/sub is inside the backup copy " + copy,
         copy + "/sub"},
        {"a folder among a copy's versions",
         {{0, "a", "a"}},
         {"0:a"},
         "/save/.zephyrcask/docs is inside",
         "/save/.zephyrcask/docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CChosenEntry> outermost = OutermostChosen(c.chosen);
        std::vector<std::string> left;
        for (const CChosenEntry& entry : outermost)
            left.push_back(std::to_string(entry.nItem) + ":" + entry.strBelow);
        EXPECT_EQ(left, c.outermost);
        const std::string refusal = RefusalToMakeIn(outermost, c.strInto.empty() ? into : c.strInto, {copy});
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal);
        EXPECT_EQ(refusal.empty(), c.refusal.empty());
    }
}
