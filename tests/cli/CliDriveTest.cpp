/*
 * Runs the command-line program with the local disk and FAT, exFAT and NTFS drives as
 * destinations, and checks what lands on the drive and what the program prints. One test backs up,
 * changes, verifies and restores a tree of modes, links, hard links, an attribute and exact times.
 * Another checks that each awkward name is either copied or reported. The last gives one FAT
 * backup five distinct problems and looks for each cause in stderr and in the log. Every test has
 * its own database and XDG folders and is skipped when its drive reports a problem.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "support/CTempDir.h"
#include "support/FuseDrive.h"
#include "support/RunProgram.h"
#include "support/TreeListing.h"

// Backups to the drives people carry: FAT, exFAT and NTFS sticks as a desktop mounts them, and the
// local disk as the reference every one of them must match.

namespace {

class CliDriveTest : public ::testing::TestWithParam<ETestDrive>
{
protected:
    // The drive is built from the test's parameter, one fixture for each drive kind.
    CliDriveTest() : m_drive(GetParam()) {}

    CProgramResult Cli(std::vector<std::string> args, const std::vector<std::string>& before = {}) const
    {
        // Each insert goes at the front, so they run in reverse: the line becomes before, then the
        // CLI, then --database and its folder, then args. With before empty the CLI itself is the
        // program; otherwise the first word of before is, such as a wrapper run ahead of it.
        args.insert(args.begin(), {"--database", m_db.Path()});
        args.insert(args.begin(), ZC_CLI_PATH);
        args.insert(args.begin(), before.begin(), before.end());
        const std::string program = args.front();
        args.erase(args.begin());
        // The XDG folders point into m_files, so configuration, data and state go to the test's
        // own directory.
        return RunProgram(program, args,
                          {{"XDG_CONFIG_HOME", m_files.Path("config")}, {"XDG_DATA_HOME", m_files.Path("data")},
                           {"XDG_STATE_HOME", m_files.Path("state")}});
    }

    // A profile "Docs" with one item: the folder Docs, copied onto the drive.
    void MakeProfile(const std::string& source) const
    {
        ASSERT_EQ(Cli({"new", "Docs"}).nExitCode, 0);
        ASSERT_EQ(Cli({"add", "Docs", source, m_drive.Path()}).nExitCode, 0);
    }

    static void SetTime(const std::string& path, time_t seconds, long nanoseconds)
    {
        // Access and modification times get the same value. AT_SYMLINK_NOFOLLOW sets a link's own
        // times, not its target's.
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    static ino_t InodeOf(const std::string& path)
    {
        // The stat is zeroed first, so a path lstat cannot see gives inode 0.
        struct stat st = {};
        ::lstat(path.c_str(), &st);
        return st.st_ino;
    }

    CTempDir m_db;
    CTempDir m_files;
    CFuseDrive m_drive;
};

std::string PrintDrive(const ::testing::TestParamInfo<ETestDrive>& drive)
{
    return TestDriveName(drive.param);
}

} // namespace

TEST_P(CliDriveTest, ABackupChangedAndRestoredComesBackAsExactlyAsFromTheLocalDisk)
{
    // A drive with a problem skips the test rather than failing it.
    if (!m_drive.Problem().empty())
        GTEST_SKIP() << m_drive.Problem();
    const std::string docs = m_files.CreateDir("Docs");
    ::chmod(m_files.CreateFile("Docs/private", "only mine").c_str(), 0600);
    ::chmod(m_files.CreateFile("Docs/script.sh", "#!/bin/sh\n").c_str(), 0755);
    ::chmod(m_files.CreateFile("Docs/secret/inner", "inner").c_str(), 0640);
    ::chmod((docs + "/secret").c_str(), 0700);
    m_files.CreateFile("Docs/sub/notes", "notes");
    // A relative link, so its target text must come back exactly as written.
    ASSERT_EQ(::symlink("../private", (docs + "/sub/link").c_str()), 0);
    m_files.CreateFile("Docs/hard", "one file, two names");
    // Two names for one file, which a restore must join again.
    ASSERT_EQ(::link((docs + "/hard").c_str(), (docs + "/sub/hard too").c_str()), 0);
    ASSERT_EQ(::setxattr((docs + "/private").c_str(), "user.tag", "kept", 4, 0), 0);
    SetTime(docs + "/private", 1577872801, 123456789); // an odd second, to the nanosecond
    SetTime(docs + "/sub/link", 1557032705, 500000000);
    // The folder's time is set after its entries, since creating each of them changes it.
    SetTime(docs + "/sub", 1500000001, 1);
    MakeProfile(docs);

    const CProgramResult first = Cli({"backup", "Docs"});
    ASSERT_EQ(first.nExitCode, 0) << first.strErr;
    const CProgramResult again = Cli({"backup", "Docs"});
    EXPECT_EQ(again.nExitCode, 0) << again.strErr;
    // Only the summary before the first ';' is compared. A second run with nothing changed creates
    // and replaces nothing.
    EXPECT_EQ(again.strOut.substr(0, again.strOut.find(';')),
              "unchanged  " + docs + " -> " + m_drive.Path() + "Docs\n0 files created, 0 replaced, 6 kept, 0 removed")
        << "a repeat backup keeps every copy that did not change";
    const CProgramResult whole = Cli({"verify", "Docs"});
    EXPECT_EQ(whole.nExitCode, 0) << whole.strOut;
    EXPECT_EQ(whole.strOut, "The copy is whole.\n");

    // Changed and backed up again: a new mode alone, and new content.
    ::chmod((docs + "/private").c_str(), 0640);
    m_files.CreateFile("Docs/sub/notes", "notes, longer");
    const std::string stale = Cli({"verify", "Docs"}).strOut;
    // rfind at 0 tests for a prefix. The mode is listed as now / in the copy, and the size 13 of
    // "notes, longer" is set against the 5 of "notes".
    EXPECT_EQ(stale.rfind("mode  " + docs + "/private  (0640 / 0600)\nsize  " + docs + "/sub/notes  (13 / 5)\n", 0), 0u)
        << stale;
    const CProgramResult changed = Cli({"backup", "Docs"});
    EXPECT_EQ(changed.nExitCode, 0) << changed.strErr;
    // The summary is the second line of output. Two files changed, but only one counts as
    // replaced.
    EXPECT_EQ(changed.strOut.substr(changed.strOut.find('\n') + 1, 46), "0 files created, 1 replaced, 5 kept, 0 removed");
    EXPECT_EQ(Cli({"verify", "Docs"}).strOut, "The copy is whole.\n");

    // The originals are changed, then restored from the drive.
    const std::string before = ListTree(docs);
    ::chmod((docs + "/private").c_str(), 0644);
    ::chmod((docs + "/secret").c_str(), 0755);
    ::unlink((docs + "/sub/link").c_str());
    m_files.CreateFile("Docs/sub/notes", "changed");
    ::unlink((docs + "/sub/hard too").c_str());
    // Recreated as a separate file with the same content, so only the lost hard link differs.
    m_files.CreateFile("Docs/sub/hard too", "one file, two names");
    const CProgramResult restore = Cli({"restore", "Docs", "--yes"});
    ASSERT_EQ(restore.nExitCode, 0) << restore.strOut << restore.strErr;
    EXPECT_EQ(ListTree(docs), before) << "every mode, link and time as it was";
    EXPECT_EQ(InodeOf(docs + "/hard"), InodeOf(docs + "/sub/hard too")) << "the two names are one file again";
    char tag[8] = {};
    EXPECT_EQ(::getxattr((docs + "/private").c_str(), "user.tag", tag, sizeof tag), 4)
        << "an attribute the drive could not hold is not taken from the original";

    // One byte changed on the drive, its size and time left: verify names that file and nothing else.
    const std::string damaged = m_drive.Path() + "Docs/sub/notes";
    struct stat kept = {};
    ASSERT_EQ(::stat(damaged.c_str(), &kept), 0);
    // The changed byte is at index 1, inside the block that starts at byte 0, as the expected
    // message says.
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << "nOtes, longer";
    SetTime(damaged, kept.st_mtim.tv_sec, kept.st_mtim.tv_nsec);
    const CProgramResult found = Cli({"verify", "Docs"});
    // A difference found gives exit code 1.
    EXPECT_EQ(found.nExitCode, 1);
    EXPECT_EQ(found.strOut, "content  " + docs + "/sub/notes  (differs in the block at byte 0)\n1 difference.\n");
}

TEST_P(CliDriveTest, EveryNameIsCopiedOrNamedAndARepeatRunTakesNoCopyForStale)
{
    if (!m_drive.Problem().empty())
        GTEST_SKIP() << m_drive.Problem();
    const std::string docs = m_files.CreateDir("Docs");
    // Case twins, a trailing dot, a trailing space, a colon, "aux.c" and one plain name. Each
    // drive other than the local disk must refuse at least one of them.
    const std::vector<std::string> names = {"Photo.JPG", "photo.jpg", "report.", "notes ", "a:b", "aux.c", "plain"};
    for (const std::string& name : names)
        m_files.CreateFile("Docs/" + name, "content of " + name);
    MakeProfile(docs);
    // The repeat run meets the same refusals and must still find every copy current.
    for (const char* run : {"first", "repeat"}) {
        SCOPED_TRACE(run);
        const CProgramResult backup = Cli({"backup", "Docs"});
        bool anyRefused = false;
        for (const std::string& name : names) {
            const bool named = backup.strErr.find("  " + docs + "/" + name + " was not copied") != std::string::npos;
            const bool copied = ReadWholeFile(m_drive.Path() + "Docs/" + name) == "content of " + name;
            // Exactly one of reported and copied must hold. A name neither copied nor reported
            // fails, and so does one that is copied yet reported.
            EXPECT_TRUE(named != copied) << "\"" << name << "\" is copied or named, never both or neither\n"
                                         << backup.strErr;
            anyRefused = anyRefused || named;
        }
        // Exit code 1 exactly when some name was refused.
        EXPECT_EQ(backup.nExitCode, anyRefused ? 1 : 0) << backup.strErr;
        // The local disk refuses none, and every other drive refuses at least one.
        EXPECT_EQ(GetParam() == ETestDrive::LocalDisk, !anyRefused) << "only the local disk holds every name";
        if (std::string(run) == "repeat") {
            EXPECT_NE(backup.strOut.find("0 files created, 0 replaced"), std::string::npos) << backup.strOut;
        }
        // Both runs report nothing removed.
        EXPECT_NE(backup.strOut.find(" 0 removed"), std::string::npos) << backup.strOut;
    }
}

// Four instances, each named by PrintDrive after its drive kind.
INSTANTIATE_TEST_SUITE_P(Drives, CliDriveTest,
                         ::testing::Values(ETestDrive::LocalDisk, ETestDrive::Fat, ETestDrive::Exfat, ETestDrive::Ntfs),
                         PrintDrive);

TEST(CliDriveProblemsTest, AnItemWithFiveProblemsOnAFatDriveNamesEachWithItsTrueCause)
{
    // A FAT drive of its own, outside the parameterised fixture.
    CFuseDrive drive(ETestDrive::Fat);
    if (!drive.Problem().empty())
        GTEST_SKIP() << drive.Problem();
    CTempDir db;
    CTempDir files;
    const std::string docs = files.CreateDir("Docs");
    files.CreateFile("Docs/Photo.JPG", "one");
    files.CreateFile("Docs/photo.jpg", "two");
    files.CreateFile("Docs/a:b", "colon");
    files.CreateFile("Docs/fine", "fine");
    ASSERT_EQ(::mkfifo((docs + "/pipe").c_str(), 0644), 0);
    // 4 GiB plus one byte, which is one past the limit the expected message names.
    ASSERT_EQ(::truncate(files.CreateFile("Docs/big", "").c_str(), (off_t{4} << 30) + 1), 0); // sparse here
    ::chmod(files.CreateFile("Docs/locked", "nobody reads me").c_str(), 0);
    const std::map<std::string, std::string> environment{{"XDG_CONFIG_HOME", files.Path("config")},
                                                         {"XDG_DATA_HOME", files.Path("data")},
                                                         {"XDG_STATE_HOME", files.Path("state")}};
    ASSERT_EQ(RunProgram(ZC_CLI_PATH, {"--database", db.Path(), "new", "Docs"}, environment).nExitCode, 0);
    ASSERT_EQ(RunProgram(ZC_CLI_PATH, {"--database", db.Path(), "add", "Docs", docs, drive.Path()}, environment).nExitCode,
              0);
    // Root reads everything: without the right to pass over permissions, a file nobody may read is one.
    std::vector<std::string> args{"--bounding-set=-dac_override,-dac_read_search", "--", ZC_CLI_PATH,
                                  "--database", db.Path(), "backup", "Docs"};
    // As root, the backup runs under setpriv with the two rights dropped from its bounding set.
    // Otherwise it runs directly.
    const bool asRoot = ::geteuid() == 0;
    const CProgramResult run = asRoot ? RunProgram("/usr/bin/setpriv", args, environment)
                                      : RunProgram(ZC_CLI_PATH, {"--database", db.Path(), "backup", "Docs"}, environment);
    // Any problem gives exit code 1, even though the other files are copied.
    EXPECT_EQ(run.nExitCode, 1) << run.strErr;
    const std::vector<std::string> problems = {
        docs + "/photo.jpg was not copied: its name differs from Photo.JPG only in case, which the drive of its "
               "copy does not tell apart.",
        docs + "/a:b was not copied: its name holds \":\", which the drive of its copy cannot hold in a name.",
        docs + "/pipe was not copied: the drive of its copy cannot hold FIFOs, sockets or devices.",
        docs + "/big was not copied: it is larger than the 4 GiB a FAT drive can hold.",
        "Access to " + docs + "/locked was denied.",
    };
    // All five problems come under one item, each on its own line indented by two spaces.
    EXPECT_NE(run.strErr.find("5 problems were found in this item:"), std::string::npos) << run.strErr;
    for (const std::string& problem : problems)
        EXPECT_NE(run.strErr.find("\n  " + problem + "\n"), std::string::npos) << problem << "\nin:\n" << run.strErr;
    EXPECT_EQ(ReadWholeFile(drive.Path() + "Docs/fine"), "fine") << "what the drive can hold is copied";
    EXPECT_EQ(ReadWholeFile(drive.Path() + "Docs/Photo.JPG"), "one") << "the twin that stays is never written over";
    // The log is read in a separate run, so the problems must have been stored with the backup
    // run.
    const CProgramResult log = RunProgram(ZC_CLI_PATH, {"--database", db.Path(), "log"}, environment);
    for (const std::string& problem : problems)
        EXPECT_NE(log.strOut.find(problem), std::string::npos) << "the log tells what failed: " << problem;
}
