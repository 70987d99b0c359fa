#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Trash.h"
#include "support/CFixedClock.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/TreeListing.h"

namespace {

std::string InfoOf(const CTrashed& trashed)
{
    return ReadWholeFile(trashed.strTrashFolder + "/info/" + trashed.strName + ".trashinfo");
}

} // namespace

// An entry of the home's volume goes to the home trash as one entry with its info file, a folder's size
// into the cache, a name taken twice gets another, and moving it back gives the bytes that were there.
TEST(Trash, EntriesGoToTheHomeTrashWithWhatAFileManagerNeedsToPutThemBack)
{
    CTempDir home;
    const std::string trash = home.Path("data/Trash");
    const CFixedClock clock({2026, 12, 12, 9, 5, 3});
    const struct
    {
        const char* name;
        std::string path;
        std::string expectedName;
    } cases[] = {
        {"a file", home.CreateFile("docs/report 1.txt", "report"), "report 1.txt"},
        {"a folder, as one entry", home.CreateDir("docs/Letters"), "Letters"},
        {"a file of a name already in the trash", home.CreateFile("other/report 1.txt", "other report"),
         "report 1.txt.2"},
    };
    home.CreateFile("docs/Letters/a", "a");
    home.CreateFile("docs/Letters/sub/b", "bb");
    const std::string lettersBefore = ListTree(home.Path("docs/Letters"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CTrashed trashed = MoveToTrash(c.path, trash, clock);
        ASSERT_EQ(trashed.nError, 0);
        EXPECT_EQ(trashed.strTrashFolder, trash);
        EXPECT_EQ(trashed.strName, c.expectedName);
        EXPECT_FALSE(FileExists(c.path));
        std::string escaped = c.path;
        for (std::size_t at = escaped.find(' '); at != std::string::npos; at = escaped.find(' '))
            escaped.replace(at, 1, "%20");
        EXPECT_EQ(InfoOf(trashed), "[Trash Info]\nPath=" + escaped + "\nDeletionDate=2026-12-12T09:05:03\n");
    }
    EXPECT_EQ(ListFolder(trash + "/files"), "Letters report 1.txt report 1.txt.2");
    const std::string sizes = ReadWholeFile(trash + "/directorysizes");
    EXPECT_EQ(sizes.substr(0, 2), "3 ") << "the folder's bytes: " << sizes;
    EXPECT_EQ(sizes.substr(sizes.rfind(' ')), " Letters\n");

    // Put back as a file manager does, by renaming: the bytes are those that were there.
    ASSERT_EQ(::rename((trash + "/files/Letters").c_str(), home.Path("docs/Letters").c_str()), 0);
    EXPECT_EQ(ListTree(home.Path("docs/Letters")), lettersBefore);
    ASSERT_EQ(::rename((trash + "/files/report 1.txt").c_str(), home.Path("docs/report 1.txt").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(home.Path("docs/report 1.txt")), "report");
}

// On another volume the entry goes to that volume's own trash at its top, named relative to the top.
TEST(Trash, AnEntryOfAnotherVolumeGoesToThatVolumesTrash)
{
    CTempDir home;
    const std::string volume = home.CreateDir("usb");
    CSmallTmpfs tmpfs(volume, 1024);
    if (!tmpfs.IsMounted())
        GTEST_SKIP() << tmpfs.WhyNot();
    const std::string file = home.CreateFile("usb/Photos/p.jpg", "jpeg");
    const CTrashed trashed = MoveToTrash(file, home.Path("data/Trash"), CFixedClock({2026, 1, 2, 3, 4, 5}));
    ASSERT_EQ(trashed.nError, 0);
    EXPECT_EQ(trashed.strTrashFolder, volume + "/.Trash-" + std::to_string(::getuid()));
    EXPECT_EQ(ReadWholeFile(trashed.strTrashFolder + "/files/p.jpg"), "jpeg");
    EXPECT_EQ(InfoOf(trashed), "[Trash Info]\nPath=Photos/p.jpg\nDeletionDate=2026-01-02T03:04:05\n");
    EXPECT_FALSE(FileExists(home.Path("data/Trash"))) << "the home trash is not used for another volume";
}
