/*
 * Tests CArchive, which writes integers and strings in the archive coding to a file and reads them
 * back, together with the file errors it raises. A store runs through OpenForStore, the Write
 * calls and Close, and the old file is replaced whole. In the shown cases, an abandoned or failed
 * store leaves the old file and no temporary file behind. OpenForLoad returns an empty optional
 * when the file cannot be opened, and a read past the end throws CEndOfFileError. Tests needing a
 * tiny disk, a read-only folder or root skip themselves where the system cannot provide it.
 */
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/CArchive.h"
#include "store/CDataFileError.h"
#include "support/Bytes.h"
#include "support/CTempDir.h"
#include "support/Faults.h"

namespace {

// Close completes the store; without it the old file stays, as
// StoreAbandonedBeforeCloseLeavesTheOldFile shows.
void StoreValues(const std::string& path, std::int32_t number, const std::string& text)
{
    CArchive archive = CArchive::OpenForStore(path);
    archive.WriteInt(number);
    archive.WriteString(text);
    archive.Close();
}

} // namespace

TEST(Archive, StoreWritesExactlyTheValuesAndLoadReadsThemBack)
{
    CTempDir dir;
    const std::string path = dir.Path("values.dat");
    StoreValues(path, 1, "abc");
    // The file holds only the values, a four-byte integer and a prefixed string, with no header.
    EXPECT_EQ(Hex(ReadWholeFile(path)), "01 00 00 00 03 61 62 63");
    EXPECT_EQ(ListFolder(dir.Path()), "values.dat") << "no temporary file may stay behind";

    std::optional<CArchive> archive = CArchive::OpenForLoad(path);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->ReadInt(), 1);
    EXPECT_EQ(archive->ReadString(), "abc");
    // Reading past the last value throws rather than returning a default.
    EXPECT_THROW(archive->ReadInt(), CEndOfFileError);
}

TEST(Archive, LargeFilesCrossTheBufferBoundaryIntact)
{
    CTempDir dir;
    const std::string path = dir.Path("large.dat");
    {
        CArchive archive = CArchive::OpenForStore(path);
        // Lengths i % 300 run from 0 to 299, so the strings switch between the one-byte and the
        // FF-escaped prefix. Across 50000 strings the file reaches several million bytes.
        for (int i = 0; i < 50000; ++i)
            archive.WriteString(std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'q'));
        archive.Close();
    }
    std::optional<CArchive> archive = CArchive::OpenForLoad(path);
    ASSERT_TRUE(archive);
    for (int i = 0; i < 50000; ++i)
        ASSERT_EQ(archive->ReadString(), std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'q'));
}

TEST(Archive, FileCutShortEndsInTheEndOfFileErrorWithItsText)
{
    CTempDir dir;
    // The prefix claims 5 characters, but only 2 follow.
    const std::string path = dir.CreateFile("cut.dat", Bytes("05 61 62"));
    std::optional<CArchive> archive = CArchive::OpenForLoad(path);
    ASSERT_TRUE(archive);
    try {
        archive->ReadString();
        FAIL() << "a string cut short was read";
    } catch (const CEndOfFileError& error) {
        // This text names no file, unlike the other file error texts.
        EXPECT_STREQ(error.what(), "An attempt was made to access an unnamed file past its end.");
    }
}

TEST(Archive, MissingFileCannotBeOpenedForLoad)
{
    CTempDir dir;
    EXPECT_FALSE(CArchive::OpenForLoad(dir.Path("absent.dat")));
    // errno is left holding the open's failure cause.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(CArchive::OpenForLoad(dir.Path())) << "a folder is no data file";
}

TEST(Archive, StoreAbandonedBeforeCloseLeavesTheOldFile)
{
    CTempDir dir;
    const std::string path = dir.CreateFile("keep.dat", "old bytes");
    {
        CArchive archive = CArchive::OpenForStore(path);
        // The 200000 bytes are written, but Close is never called, so leaving the scope must
        // discard them.
        archive.WriteString(std::string(200000, 'n'));
    }
    EXPECT_EQ(ReadWholeFile(path), "old bytes");
    EXPECT_EQ(ListFolder(dir.Path()), "keep.dat");
}

TEST(Archive, ReplacedFileKeepsItsPermissions)
{
    CTempDir dir;
    const std::string path = dir.CreateFile("private.dat", "old");
    // The test sets this mode itself, so the check shows the replacement carries the old file's
    // mode over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    StoreValues(path, 2, "new");
    struct stat st = {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Archive, SaveOnAFullDiskFailsAndLeavesTheOldFileByteForByte)
{
    CTempDir dir;
    const std::string folder = dir.CreateDir("small");
    // CSmallTmpfs mounts a small filesystem on folder; where mounting is not possible the test is
    // skipped.
    CSmallTmpfs disk(folder, 64);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    const std::string path = folder + "/catalogue.dat";
    StoreValues(path, 7, "old contents");
    const std::string before = ReadWholeFile(path);
    // Fill uses up the remaining space with a file named filler, which the final listing expects.
    disk.Fill();

    try {
        StoreValues(path, 8, std::string(100000, 'n'));
        FAIL() << "a save onto a full disk reported success";
    } catch (const CFileError& error) {
        EXPECT_EQ(error.Cause(), EFileErrorCause::DiskFull);
        // The message names the file being replaced.
        EXPECT_EQ(std::string(error.what()), "Disk full while accessing " + path + ".");
    }
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(ListFolder(folder), "catalogue.dat filler");
}

TEST(Archive, SaveIntoAReadOnlyFolderFailsAndLeavesTheOldFile)
{
    CTempDir dir;
    const std::string folder = dir.CreateDir("locked");
    const std::string path = folder + "/log.dat";
    StoreValues(path, 3, "kept");
    const std::string before = ReadWholeFile(path);
    // The old file stays readable, but the store must fail and leave it unchanged.
    CReadOnlyFolder readOnly(folder);
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();

    try {
        StoreValues(path, 4, "lost?");
        FAIL() << "a save into a read-only folder reported success";
    } catch (const CFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Access to " + path + " was denied.");
    }
    EXPECT_EQ(ReadWholeFile(path), before);
}

TEST(Archive, AnotherUsersFileIsDeniedWithItsText)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    CTempDir dir;
    const std::string path = dir.Path("data.dat");
    StoreValues(path, 5, "mine");
    // The folder stays searchable by everyone so the other user can reach the file; mode 0600 then
    // denies both reading and replacing it.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);

    // RunUnprivileged runs the lambda as another user and returns its result. 0 means both load
    // and store were denied with the expected cause and text; 1, 2 and 3 name the check that
    // failed.
    const int outcome = RunUnprivileged([&] {
        int cause = 0;
        // OpenForLoad must fail and report EACCES through its second argument.
        if (CArchive::OpenForLoad(path, &cause) || cause != EACCES)
            return 1;
        try {
            StoreValues(path, 6, "theirs");
        } catch (const CFileError& error) {
            return std::string(error.what()) == "Access to " + path + " was denied." ? 0 : 2;
        }
        return 3;
    });
    EXPECT_EQ(outcome, 0);
    // The file still holds the values the first store wrote.
    EXPECT_EQ(Hex(ReadWholeFile(path)), "05 00 00 00 04 6D 69 6E 65");
}

TEST(Archive, SaveThroughASymbolicLinkReplacesItsTargetWholeAndKeepsTheLink)
{
    CTempDir dir;
    const std::string target = dir.CreateFile("other disk/log.dat", "old");
    ::link(target.c_str(), dir.Path("other disk/old version").c_str());
    dir.CreateDir("db");
    const struct
    {
        const char* link;
        std::string leadsTo;
        std::string target;
    } cases[] = {
        {"db/relative.dat", "../other disk/log.dat", target},
        {"db/absolute.dat", target, target},
        {"db/to a link.dat", dir.Path("db/relative.dat"), target},
        {"db/dangling.dat", "../other disk/new.dat", dir.Path("other disk/new.dat")},
    };
    // Each case stores a new number, so the read through the target shows that this case's save
    // arrived. The cases cover a relative link, an absolute link, a link to a link, and a dangling
    // link whose save creates the file it names.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string link = dir.Path(c.link);
        ASSERT_EQ(::symlink(c.leadsTo.c_str(), link.c_str()), 0);
        StoreValues(link, ++number, "new");
        struct stat st = {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        std::optional<CArchive> archive = CArchive::OpenForLoad(c.target);
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->ReadInt(), number);
    }
    EXPECT_EQ(ReadWholeFile(dir.Path("other disk/old version")), "old") << "replaced whole, not written over";
    EXPECT_EQ(ListFolder(dir.Path("other disk")), "log.dat new.dat old version") << "no temporary file stays";
    EXPECT_EQ(ListFolder(dir.Path("db")), "absolute.dat dangling.dat relative.dat to a link.dat");
}

TEST(DataFileError, CausesFromErrnoGiveTheirTexts)
{
    const struct
    {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "/d/f was not found."},
        {ENOTDIR, "/d/f contains an invalid path."},
        {ENAMETOOLONG, "/d/f contains an invalid path."},
        {EMFILE, "/d/f could not be opened because there are too many open files."},
        {EACCES, "Access to /d/f was denied."},
        {EROFS, "Access to /d/f was denied."},
        {EBADF, "An invalid file handle was associated with /d/f."},
        {EMLINK, "/d/f could not be created because the directory is full."},
        {EIO, "A hardware I/O error was reported while accessing /d/f."},
        {ETXTBSY, "A sharing violation occurred while accessing /d/f."},
        {ENOLCK, "A locking violation occurred while accessing /d/f."},
        {ENOSPC, "Disk full while accessing /d/f."},
        {EDQUOT, "Disk full while accessing /d/f."},
        {EPROTO, "An unknown error occurred while accessing /d/f."},
    };
    // Several causes share one text: ENOTDIR with ENAMETOOLONG, EACCES with EROFS, and ENOSPC with
    // EDQUOT. An unlisted cause such as EPROTO gets the unknown-error text.
    for (const auto& c : cases) {
        const CFileError error = CFileError::FromErrno(c.error, "/d/f");
        EXPECT_STREQ(error.what(), c.text) << c.error;
        EXPECT_EQ(error.Path(), "/d/f");
        // The error keeps the path and the raw errno alongside its text.
        EXPECT_EQ(error.SystemError(), c.error);
    }
}
