/*
 * Tests that RemoveLeftoverTempFiles deletes only the temporary files a save leaves in the
 * database folder, and keeps every other name. Such a name is a dot, a database file name, ".tmp-"
 * and digits. The second test builds the names from the files a CArchive store really creates,
 * taking one name at a time from DatabaseFolderFileNames.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "store/CArchive.h"
#include "store/DatabaseFolderFiles.h"
#include "support/CTempDir.h"

TEST(DatabaseFolderFiles, OnlyTemporaryFilesOfOurOwnSavesAreRemoved)
{
    CTempDir dir;
    // These four are removed. Nine digits is the longest suffix the test accepts, and ZCprofile
    // slots 1 and 19 both count.
    for (const char* name :
         {".ZCLog.dat.tmp-123456789", ".Zephyrcask10.dat.tmp-42", ".ZCprofile19.dat.tmp-7", ".ZCprofile1.dat.tmp-0"})
        dir.CreateFile(name, "left by a kill");
    // Each name misses by one part: the leading dot, ten digits, a letter, no digits, or a base
    // name that is not a database file (ZCPath, slot 20, notes.txt).
    const char* const kept[] = {
        "ZCLog.dat",         ".ZCLog.dat.tmp-1234567890", ".ZCLog.dat.tmp-12a", ".ZCLog.dat.tmp-",
        ".ZCPath.dat.tmp-5", ".ZCprofile20.dat.tmp-3",    ".notes.txt.tmp-5",   "ZCLog.dat.tmp-5"};
    for (const char* name : kept)
        dir.CreateFile(name, "not ours to remove");
    // A matching name that is a folder or a symlink survives, so only plain files are removed.
    dir.CreateFile(".ZCLog.dat.tmp-99/inside", "a folder is never removed");
    ::symlink(dir.Path("ZCLog.dat").c_str(), dir.Path(".ZCLog.dat.tmp-98").c_str());

    RemoveLeftoverTempFiles(dir.Path());
    EXPECT_EQ(ListFolder(dir.Path()), ".ZCLog.dat.tmp- .ZCLog.dat.tmp-1234567890 .ZCLog.dat.tmp-12a "
                                      ".ZCLog.dat.tmp-98 .ZCLog.dat.tmp-99 .ZCPath.dat.tmp-5 "
                                      ".ZCprofile20.dat.tmp-3 .notes.txt.tmp-5 ZCLog.dat ZCLog.dat.tmp-5");
}

TEST(DatabaseFolderFiles, TheNamesRemovedAreThoseASaveUses)
{
    CTempDir dir;
    for (const std::string& name : DatabaseFolderFileNames()) {
        // A save abandoned half way leaves its temporary file while the program is still running.
        CArchive archive = CArchive::OpenForStore(dir.Path(name));
        archive.WriteInt(1);
        // The archive is still open here, so its temporary file must already be on disk for the
        // removal to have something to find.
        ASSERT_NE(ListFolder(dir.Path()), "") << name;
        RemoveLeftoverTempFiles(dir.Path());
        EXPECT_EQ(ListFolder(dir.Path()), "") << name;
    }
}
