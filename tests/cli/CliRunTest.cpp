/*
 * Runs the command-line program as a child process on a database folder the fixture writes by
 * hand: a catalogue with the single profile "Docs" and an empty log. SaveItems writes that
 * profile's list of items. The tests cover backup, restore, verify, dry-run plans, versions kept
 * by time and restored by --as-of, settings, exclusions, exit codes and the instance lock. They
 * check stdout lines, stderr messages, the log read back through `log --json` and the trees on
 * disk, often compared with rsync or ListTree. The program's config and data homes, and so its
 * Trash, are pointed into the test's own temporary folders.
 */
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "engine/AsOfTime.h"
#include "engine/VersionHistory.h"
#include "platform/CInstanceLock.h"
#include "store/ArchiveCoding.h"
#include "support/Bytes.h"
#include "support/CSmallDrive.h"
#include "support/CTempDir.h"
#include "support/KeptVersions.h"
#include "support/RunProgram.h"
#include "support/TimesKept.h"
#include "support/TreeListing.h"

namespace {

class CliRunTest : public ::testing::Test
{
protected:
    // The catalogue is written in the program's archive coding: the name "Docs", six integers, an
    // empty string, then zero bytes for the other 19 slots, 26 bytes each.
    CliRunTest()
    {
        std::string catalogue;
        PutArchiveString(&catalogue, "Docs");
        for (const int value : {12, 3, 1999, 14, 5, 9})
            PutArchiveInt(&catalogue, value);
        PutArchiveString(&catalogue, "");
        m_db.CreateFile("Zephyrcask10.dat", catalogue + std::string(19 * 26, '\0'));
        // A log the program reads as holding no runs, as the lock test's empty Log() shows.
        m_db.CreateFile("ZCLog.dat", Bytes("00 00 00 00"));
    }

    // Writes slot 0's profile file as a count followed by from/to string pairs. Each call replaces
    // the whole list, so SaveItems({}) leaves Docs with no items.
    void SaveItems(const std::vector<std::pair<std::string, std::string>>& items) const
    {
        std::string bytes;
        PutArchiveInt(&bytes, static_cast<std::int32_t>(items.size()));
        for (const auto& [from, to] : items) {
            // A person picks a destination folder that is there.
            std::filesystem::create_directories(std::filesystem::path(to).parent_path());
            PutArchiveString(&bytes, from);
            PutArchiveString(&bytes, to);
        }
        m_db.CreateFile("ZCprofile0.dat", bytes);
    }

    // The data home holds the Trash.
    CProgramResult Cli(std::vector<std::string> args, const std::string& dataHome = {}) const
    {
        // The database option goes ahead of the command words, so every run acts on this fixture's
        // folder.
        args.insert(args.begin(), {"--database", m_db.Path()});
        // A non-empty dataHome replaces the default data home; the Trash test uses this to point
        // it below a plain file, where no Trash can be made.
        return RunProgram(ZC_CLI_PATH, args,
                          {{"XDG_CONFIG_HOME", m_files.Path("config")},
                           {"XDG_DATA_HOME", dataHome.empty() ? m_files.Path("data") : dataHome}});
    }

    // Parses what `log --json` printed as an array of records; nlohmann::json::parse throws if the
    // output is not JSON, which fails the test.
    nlohmann::json Log() const { return nlohmann::json::parse(Cli({"log", "--json"}).strOut); }

    // A run's output without its last line, the summary.
    static std::string ItemLines(const std::string& out)
    {
        // The search starts one character before the final newline, so it finds the newline ending
        // the next-to-last line. For "a\nb\nsum\n" (size 9) it starts at index 7 and finds index
        // 3, giving "a\nb\n".
        const std::size_t summary = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
        // With only one line there is no earlier newline, and the item lines are empty.
        return summary == std::string::npos ? std::string() : out.substr(0, summary + 1);
    }
    // The summary's counts, without the time taken.
    static std::string SummaryCounts(const std::string& out)
    {
        // The last line starts where the item lines end. For "a\nb\nsum\n" the item lines take 4
        // characters, so this yields "sum\n".
        const std::string last = out.substr(out.size() - (out.size() - ItemLines(out).size()));
        // The counts run up to the first ';', where the time taken begins; with no ';' the whole
        // line is kept.
        return last.substr(0, last.find(';'));
    }

    // The database folder: catalogue, ZCprofile0.dat, log and any settings file.
    CTempDir m_db;
    // Sources, copies under save, Trash under data, and the config home.
    CTempDir m_files;
};

} // namespace

TEST_F(CliRunTest, BackupThenRestoreRoundTripAndBothAreLogged)
{
    m_files.CreateFile("Letters/a", "a");
    m_files.CreateFile("Letters/sub/b", "b");
    m_files.CreateFile("note.txt", "note");
    // A folder item and a file item, so the log's counts below cover one of each kind.
    SaveItems({{m_files.Path("Letters"), m_files.Path("save/Letters")},
               {m_files.Path("note.txt"), m_files.Path("save/note.txt")}});

    const CProgramResult backup = Cli({"backup", "Docs"});
    EXPECT_EQ(backup.nExitCode, 0) << backup.strErr;
    // Each item gets one line: a status word, the source, and the copy. The order is the order of
    // the items.
    EXPECT_EQ(ItemLines(backup.strOut), "copied   " + m_files.Path("Letters") + " -> " + m_files.Path("save/Letters") +
                                            "\ncopied   " + m_files.Path("note.txt") + " -> " +
                                            m_files.Path("save/note.txt") + "\n");
    // Three files: Letters/a, Letters/sub/b and note.txt.
    EXPECT_EQ(SummaryCounts(backup.strOut), "3 files created, 0 replaced, 0 kept, 0 removed");
    EXPECT_EQ(ListTree(m_files.Path("save/Letters")), ListTree(m_files.Path("Letters")));

    m_files.CreateFile("note.txt", "edited after the backup");
    m_files.CreateFile("Letters/new since", "gone after the restore");
    const CProgramResult restore = Cli({"restore", "Docs", "--yes"});
    EXPECT_EQ(restore.nExitCode, 0) << restore.strErr;
    // The restore replaces note.txt, keeps a and sub/b, and removes "new since", which the copy
    // never had.
    EXPECT_EQ(SummaryCounts(restore.strOut), "0 files created, 1 replaced, 2 kept, 1 removed");
    EXPECT_EQ(ReadWholeFile(m_files.Path("note.txt")), "note");
    EXPECT_EQ(ListTree(m_files.Path("Letters")), ListTree(m_files.Path("save/Letters")));

    // One record for the backup and one for the restore, oldest first.
    const nlohmann::json log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["type"], "B");
    EXPECT_EQ(log[1]["type"], "R");
    for (const auto& record : log) {
        EXPECT_EQ(record["profile"], "Docs");
        // The counts are strings and count items by kind, not the entries they hold: one folder
        // item and one file item here.
        EXPECT_EQ(record["files"], "1");
        EXPECT_EQ(record["folders"], "1");
    }

    // Once more, with nothing changed since: each item says it was already up to date.
    const CProgramResult again = Cli({"backup", "Docs"});
    // Nothing changed since the last run, so every item is reported as up to date and every file
    // is kept.
    EXPECT_EQ(ItemLines(again.strOut), "unchanged  " + m_files.Path("Letters") + " -> " + m_files.Path("save/Letters") +
                                           "\nunchanged  " + m_files.Path("note.txt") + " -> " +
                                           m_files.Path("save/note.txt") + "\n");
    EXPECT_EQ(SummaryCounts(again.strOut), "0 files created, 0 replaced, 3 kept, 0 removed");
}

TEST_F(CliRunTest, ExitCodesSayHowTheRunEnded)
{
    m_files.CreateFile("present", "p");
    SaveItems({{m_files.Path("present"), m_files.Path("save/present")},
               {m_files.Path("absent"), m_files.Path("save/absent")}});
    // One item's source is missing: the other item is still copied, and the run ends with exit
    // code 1.
    const CProgramResult partial = Cli({"backup", "Docs"});
    EXPECT_EQ(partial.nExitCode, 1);
    EXPECT_EQ(partial.strErr, "zephyrcask-cli: cannot find " + m_files.Path("absent") + "; it was not copied\n");
    EXPECT_EQ(Log().size(), 1u) << "a run that reached its end is logged";

    // An unknown profile gives exit code 3, as the profile-editing commands do.
    EXPECT_EQ(Cli({"backup", "Nobody"}).nExitCode, 3);

    // An empty item list: the run stops before it begins, still with exit code 1, and writes no
    // record to the log.
    SaveItems({});
    const CProgramResult empty = Cli({"backup", "Docs"});
    EXPECT_EQ(empty.nExitCode, 1);
    EXPECT_EQ(empty.strErr,
              "zephyrcask-cli: the profile \"Docs\" has no items; add one with: zephyrcask-cli add \"Docs\" FROM "
              "DEST_FOLDER\n");
    EXPECT_EQ(Log().size(), 1u) << "a run that did not start is not logged";
}

TEST_F(CliRunTest, LaterItemSharingACopyIsRefusedAndReported)
{
    const std::string first = m_files.CreateFile("one/report", "first");
    const std::string second = m_files.CreateFile("two/report", "second");
    // Both items name the same copy; the run processes them in list order.
    SaveItems({{first, m_files.Path("save/report")}, {second, m_files.Path("save/report")}});
    const CProgramResult result = Cli({"backup", "Docs"});
    EXPECT_EQ(result.nExitCode, 1);
    EXPECT_EQ(ItemLines(result.strOut), "copied   " + first + " -> " + m_files.Path("save/report") + "\nrefused  " +
                                            second + " -> " + m_files.Path("save/report") + "\n");
    EXPECT_EQ(result.strErr, "zephyrcask-cli: " + second + " was not copied. The earlier item " + first +
                                 " already copies to " + m_files.Path("save/report") +
                                 "; one copy would overwrite the other.\n");
    // The refused second item left the first item's copy as it was.
    EXPECT_EQ(ReadWholeFile(m_files.Path("save/report")), "first");
    // The refused item is not counted among the files the run copied.
    EXPECT_EQ(Log()[0]["files"], "1");
}

TEST_F(CliRunTest, RunRemovesWhatAKilledSaveLeftOnceItHoldsTheFolder)
{
    m_files.CreateFile("file", "f");
    SaveItems({{m_files.Path("file"), m_files.Path("save/file")}});
    // A name shaped like the leftover of an interrupted write of the log: a leading dot, the
    // file's name, then .tmp- and a number.
    m_db.CreateFile(".ZCLog.dat.tmp-480213", "half a log");
    // The same shape, but for a file that is not one of the program's own.
    m_db.CreateFile(".holiday.txt.tmp-1", "somebody else's");
    {
        // While the lock is held, the run gives up with exit code 6 before it touches any
        // leftover.
        const CInstanceLock window(m_db.Path());
        EXPECT_EQ(Cli({"backup", "Docs"}).nExitCode, 6);
        EXPECT_TRUE(FileExists(m_db.Path(".ZCLog.dat.tmp-480213"))) << "another instance may be saving it";
    }
    // Once the lock is free, the run takes the folder and removes the log's leftover. The listing
    // shows that the other .tmp file stays.
    EXPECT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    EXPECT_EQ(ListFolder(m_db.Path()), ".holiday.txt.tmp-1 ZCLog.dat ZCprofile0.dat Zephyrcask10.dat");
}

TEST_F(CliRunTest, RestoreWithoutYesShowsTheWarningAndChangesNothing)
{
    m_files.CreateFile("save/file", "backed up");
    m_files.CreateFile("file", "precious edit");
    SaveItems({{m_files.Path("file"), m_files.Path("save/file")}});
    // The log's bytes are read before the refused restore, to show that a restore which never
    // began is not logged.
    const std::string logBefore = ReadWholeFile(m_db.Path("ZCLog.dat"));
    const CProgramResult result = Cli({"restore", "Docs"});
    // Exit code 5 marks a restore that ran without --yes and showed only the warning.
    EXPECT_EQ(result.nExitCode, 5);
    EXPECT_EQ(result.strErr, "zephyrcask-cli: a restore overwrites the originals with their backed-up copies: "
                             "whatever was saved to them since the last backup is lost (see its date with: "
                             "zephyrcask-cli log). What it replaces or removes goes to the Trash, from where it can be "
                             "put back; on a drive without one, nothing there is changed unless --no-trash is given.\n"
                             "zephyrcask-cli: nothing was restored; give --yes to restore\n")
        << "the warning as plain lines of the terminal's own";
    EXPECT_EQ(ReadWholeFile(m_files.Path("file")), "precious edit");
    EXPECT_EQ(ReadWholeFile(m_db.Path("ZCLog.dat")), logBefore);
}

TEST_F(CliRunTest, SecondInstanceOnTheSameFolderIsTurnedAway)
{
    m_files.CreateFile("file", "f");
    SaveItems({{m_files.Path("file"), m_files.Path("save/file")}});
    // The lock is held for the rest of the test, so the run below meets it.
    const CInstanceLock window(m_db.Path());
    ASSERT_TRUE(window.IsHeld());
    const CProgramResult result = Cli({"backup", "Docs"});
    EXPECT_EQ(result.nExitCode, 6);
    // No copy was made: the turned-away run did nothing on the drive.
    EXPECT_FALSE(FileExists(m_files.Path("save/file")));
    // And wrote no record, so the log stays empty.
    EXPECT_EQ(Log().size(), 0u);
}

TEST_F(CliRunTest, EmptySourceEmptiesItsCopyOnlyWhenAllowed)
{
    m_files.CreateDir("usb");
    m_files.CreateFile("save/usb/photo", "only copy");
    // The source folder is empty while its copy still holds a file, which a plain backup refuses
    // to wipe out.
    SaveItems({{m_files.Path("usb"), m_files.Path("save/usb")}});
    const CProgramResult refused = Cli({"backup", "Docs"});
    EXPECT_EQ(refused.nExitCode, 1);
    // Only the status word of the item's line is checked.
    EXPECT_EQ(refused.strOut.substr(0, 7), "skipped");
    EXPECT_EQ(ReadWholeFile(m_files.Path("save/usb/photo")), "only copy");

    // With the flag, the copy is emptied to match the empty source.
    const CProgramResult allowed = Cli({"backup", "Docs", "--allow-empty-source"});
    EXPECT_EQ(allowed.nExitCode, 0) << allowed.strErr;
    EXPECT_EQ(ListFolder(m_files.Path("save/usb")), "");
}

TEST_F(CliRunTest, RsyncFindsNoDifferenceAfterBackupsAndARestore)
{
    if (!FileExists("/usr/bin/rsync"))
        GTEST_SKIP() << "rsync is not installed";
    // rsync's dry run with --itemize-changes and --delete prints one line for each entry that
    // differs; empty output means the trees match. stderr is added to the output, so an rsync
    // error also fails the comparison.
    const auto differences = [](const std::string& source, const std::string& copy) {
        const CProgramResult rsync = RunProgram(
            "/usr/bin/rsync", {"-a", "--dry-run", "--itemize-changes", "--delete", source + "/", copy + "/"});
        return rsync.strOut + rsync.strErr;
    };
    // Names with a space, a newline and a byte that is not valid UTF-8, an empty folder, and a
    // relative symbolic link.
    m_files.CreateFile("tree/with spaces/file", "1");
    m_files.CreateFile("tree/new\nline", "2");
    m_files.CreateFile("tree/x\xFFy", "3");
    m_files.CreateDir("tree/empty");
    ::symlink("with spaces", m_files.Path("tree/link").c_str());
    SaveItems({{m_files.Path("tree"), m_files.Path("save/tree")}});

    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    EXPECT_EQ(differences(m_files.Path("tree"), m_files.Path("save/tree")), "");

    // The new contents have another size and an explicit time, so a size-and-time comparison sees
    // the change.
    m_files.CreateFile("tree/with spaces/file", "changed", 1700000000);
    m_files.CreateFile("tree/added/deep", "4");
    ::unlink(m_files.Path("tree/x\xFFy").c_str());
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    EXPECT_EQ(differences(m_files.Path("tree"), m_files.Path("save/tree")), "");

    // The restore must remove this entry, because the copy does not have it.
    m_files.CreateFile("tree/after the backup", "5");
    ASSERT_EQ(Cli({"restore", "Docs", "--yes"}).nExitCode, 0);
    // After the restore, the copy is the source of the comparison, because it is what the original
    // must now match.
    EXPECT_EQ(differences(m_files.Path("save/tree"), m_files.Path("tree")), "");
}

TEST_F(CliRunTest, AnEntryOfAnotherKindAtTheToPathIsRefusedWithAWayOn)
{
    m_files.CreateFile("note", "note");
    // A folder sits where the copy of the file item should go.
    m_files.CreateFile("save/note/kept", "a folder where the copy of a file goes");
    SaveItems({{m_files.Path("note"), m_files.Path("save/note")}});
    const CProgramResult result = Cli({"backup", "Docs"});
    EXPECT_EQ(result.nExitCode, 1);
    EXPECT_EQ(ItemLines(result.strOut), "refused  " + m_files.Path("note") + " -> " + m_files.Path("save/note") + "\n");
    EXPECT_EQ(result.strErr, "zephyrcask-cli: " + m_files.Path("save/note") + " is a folder, but " +
                                 m_files.Path("note") +
                                 " is a file. It was left as it is: move or remove it if it may go, then run again.\n");
    // The folder, and the file inside it, are left exactly as they were.
    EXPECT_EQ(ReadWholeFile(m_files.Path("save/note/kept")), "a folder where the copy of a file goes");
}

TEST_F(CliRunTest, RsyncKeepingHardLinksAclsAndAttributesFindsNoDifference)
{
    if (!FileExists("/usr/bin/rsync") || !FileExists("/usr/bin/setfacl"))
        GTEST_SKIP() << "rsync and setfacl are needed";
    // -H, -A and -X make rsync also compare hard links, ACLs and extended attributes.
    const auto differences = [](const std::string& source, const std::string& copy) {
        const CProgramResult rsync = RunProgram(
            "/usr/bin/rsync", {"-aHAX", "--dry-run", "--itemize-changes", "--delete", source + "/", copy + "/"});
        return rsync.strOut + rsync.strErr;
    };
    // The file gets a second name through a hard link, a user attribute and an ACL entry; the
    // folder gets a default ACL.
    const std::string file = m_files.CreateFile("tree/file", "content");
    m_files.CreateFile("tree/sub/other", "other");
    ::link(file.c_str(), m_files.Path("tree/sub/hard link").c_str());
    ::setxattr(file.c_str(), "user.note", "kept", 4, 0);
    ASSERT_EQ(RunProgram("/usr/bin/setfacl", {"-m", "u:65534:rw", file}).nExitCode, 0);
    ASSERT_EQ(RunProgram("/usr/bin/setfacl", {"-d", "-m", "g:65534:rx", m_files.Path("tree/sub")}).nExitCode, 0);
    // Attributes in the security and trusted namespaces can only be set as root, so they are added
    // only when the test runs as root.
    if (::geteuid() == 0) {
        const unsigned char capability[20] = {0, 0, 0, 2, 0, 4}; // cap_net_bind_service, permitted
        ::setxattr(m_files.Path("tree/sub/other").c_str(), "security.capability", capability, sizeof capability, 0);
        ::setxattr(file.c_str(), "trusted.note", "root's", 6, 0);
    }
    SaveItems({{m_files.Path("tree"), m_files.Path("save/tree")}});
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    EXPECT_EQ(differences(m_files.Path("tree"), m_files.Path("save/tree")), "");

    // The originals lose their links and attributes; the restore brings them back.
    ::unlink(m_files.Path("tree/sub/hard link").c_str());
    // The second name now belongs to a separate file with the same bytes, so only the hard link
    // differs.
    m_files.CreateFile("tree/sub/hard link", "content");
    ::removexattr(file.c_str(), "user.note");
    // Removes every ACL entry of the file beyond its mode.
    RunProgram("/usr/bin/setfacl", {"-b", file});
    ASSERT_EQ(Cli({"restore", "Docs", "--yes"}).nExitCode, 0);
    EXPECT_EQ(differences(m_files.Path("save/tree"), m_files.Path("tree")), "");
}

TEST_F(CliRunTest, AKilledBackupLeavesNoPartialFileUnderARealNameAndTheNextRunTidiesUp)
{
    // A 64 MiB file takes long enough to write that a kill can land during it.
    m_files.CreateFile("tree/big", std::string(64 << 20, 'b'));
    for (int i = 0; i < 50; ++i)
        m_files.CreateFile("tree/small/" + std::to_string(i), std::string(1000 + i, 's'));
    SaveItems({{m_files.Path("tree"), m_files.Path("save/tree")}});
    const std::string copy = m_files.Path("save/tree");
    // Killed once the first small file is in place, while the big one is still being written (without a
    // name, or under a temporary one where the drive cannot make files without names).
    const bool killed =
        KillProgramWhen(ZC_CLI_PATH, {"--database", m_db.Path(), "backup", "Docs"},
                        {{"XDG_CONFIG_HOME", m_files.Path("config")}, {"XDG_DATA_HOME", m_files.Path("data")}},
                        [&] { return !ListFolder(copy + "/small").empty(); });
    // If the run ended before the kill, or the big file was already in place, there is no
    // interrupted state to check.
    if (!killed || FileExists(copy + "/big"))
        GTEST_SKIP() << "the backup ended before it could be killed midway";
    std::vector<std::string> names{"big"};
    for (int i = 0; i < 50; ++i)
        names.push_back("small/" + std::to_string(i));
    // Every file that exists under its real name must hold the complete bytes of its original.
    for (const std::string& name : names) {
        if (FileExists(copy + "/" + name)) {
            EXPECT_EQ(ReadWholeFile(copy + "/" + name), ReadWholeFile(m_files.Path("tree/" + name))) << name;
        }
    }
    // The next run must finish the copy and clear whatever the killed run left.
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    EXPECT_EQ(ListTree(copy), ListTree(m_files.Path("tree")));
}

TEST_F(CliRunTest, VerifyFindsEveryDamageToACopyAndNothingOnAFreshBackup)
{
    // Bytes vary through the file, so one flipped byte cannot match a neighbouring block.
    std::string large(3 << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 131 % 251);
    m_files.CreateFile("Letters/large", large);
    m_files.CreateFile("Letters/short", "short text");
    m_files.CreateFile("Letters/private", "mode");
    m_files.CreateFile("Letters/sub/deep", "deep");
    // The time of 1000000000 seconds is what the mode-and-time case prints as 2001-09-09 01:46:40
    // UTC.
    m_files.CreateFile("Letters/dated", "dated", 1000000000);
    m_files.CreateFile("note.txt", "note");
    SaveItems({{m_files.Path("Letters"), m_files.Path("save/Letters")},
               {m_files.Path("note.txt"), m_files.Path("save/note.txt")}});
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    const CProgramResult fresh = Cli({"verify", "Docs"});
    EXPECT_EQ(fresh.nExitCode, 0) << fresh.strErr;
    // On an undamaged copy, verify prints only this line.
    EXPECT_EQ(fresh.strOut, "The copy is whole.\n");

    // The trailing separator lets each case name a file by appending its name.
    const std::string copy = m_files.Path("save/Letters/");
    // Each damage keeps the times it would change, so that only it shows.
    const struct
    {
        const char* name;
        std::function<void()> damage;
        // The single line verify must print for this damage, without the count line after it.
        std::string line;
    } cases[] = {
        {"a byte flipped in the middle of a large file",
         [&] {
             std::string flipped = large;
             // 3 MiB is 3145728 bytes; the flipped byte is at 1572864, inside the block the
             // expected line names as starting at byte 1048576.
             flipped[large.size() / 2] ^= 0x20;
             KeepingTimes({copy + "large"}, [&] { m_files.CreateFile("save/Letters/large", flipped); });
         },
         "content  " + m_files.Path("Letters/large") + "  (differs in the block at byte 1048576)"},
        {"a truncated file",
         [&] { KeepingTimes({copy + "short"}, [&] { ASSERT_EQ(::truncate((copy + "short").c_str(), 5), 0); }); },
         "size  " + m_files.Path("Letters/short") + "  (10 / 5)"},
        {"a changed mode", [&] { ASSERT_EQ(::chmod((copy + "private").c_str(), 0600), 0); },
         "mode  " + m_files.Path("Letters/private") + "  (0644 / 0600)"},
        {"a changed modification time",
         [&] {
             // UTIME_OMIT leaves the access time alone; the new modification time is 5 seconds
             // after the original's, as the expected line shows.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000005, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, (copy + "dated").c_str(), times, 0), 0);
         },
         "time  " + m_files.Path("Letters/dated") +
             "  (2001-09-09 01:46:40.000000000 / 2001-09-09 01:46:45.000000000 UTC)"},
        {"a missing file",
         [&] { KeepingTimes({copy + "sub"}, [&] { ASSERT_EQ(::unlink((copy + "sub/deep").c_str()), 0); }); },
         "missing  " + m_files.Path("Letters/sub/deep")},
        {"a file the original does not have",
         [&] { KeepingTimes({copy}, [&] { m_files.CreateFile("save/Letters/stray", "x"); }); },
         "extra  " + m_files.Path("Letters/stray")},
        {"a missing copy of a file item", [&] { ASSERT_EQ(::unlink(m_files.Path("save/note.txt").c_str()), 0); },
         "missing  " + m_files.Path("save/note.txt") + "  (the copy is not there)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(m_files.Path("Letters/private").c_str(), 0644);
        // A backup passes over a file of the same size and time: each case starts from a fresh copy.
        std::filesystem::remove_all(m_files.Path("save"));
        // save was just removed, so the run is given --create to make the copy anew.
        ASSERT_EQ(Cli({"backup", "Docs", "--create"}).nExitCode, 0);
        c.damage();
        const std::string before = ListTree(m_files.Path("save"));
        const CProgramResult result = Cli({"verify", "Docs"});
        // Each damage yields exactly one difference and exit code 1.
        EXPECT_EQ(result.nExitCode, 1);
        EXPECT_EQ(result.strOut, c.line + "\n1 difference.\n");
        // Comparing the listings taken before and after shows that verify changed nothing in the
        // copy.
        EXPECT_EQ(ListTree(m_files.Path("save")), before) << "verify writes nothing";
    }
}

TEST_F(CliRunTest, VerifyWithVersionsFindsEveryDamageToTheVersionsAndNothingInAWholeHistory)
{
    m_files.CreateFile("Letters/a", "a");
    m_files.CreateFile("Letters/sub/b", "b");
    m_files.CreateFile("Letters/c", "c");
    SaveItems({{m_files.Path("Letters"), m_files.Path("save/Letters")}});
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    // The second backup sets aside the old a and the removed sub folder; the third sets aside the
    // old c. That gives two run folders of versions.
    m_files.CreateFile("Letters/a", "a, edited");
    ASSERT_EQ(std::system(("rm -r '" + m_files.Path("Letters/sub") + "'").c_str()), 0);
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    m_files.CreateFile("Letters/c", "c, edited");
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    const CProgramResult whole = Cli({"verify", "Docs", "--versions"});
    EXPECT_EQ(whole.nExitCode, 0) << whole.strErr;
    EXPECT_EQ(whole.strOut, "The copy is whole.\nThe versions are whole.\n");

    const std::string versions = m_files.Path("save/.zephyrcask/Letters/versions");
    // The run folders' names sort oldest first, so after sorting, index 0 is the second backup's
    // and index 1 the third's.
    std::vector<std::string> stamps; // of the runs that set something aside, oldest first
    for (const auto& entry : std::filesystem::directory_iterator(versions)) {
        if (entry.is_directory())
            stamps.push_back(entry.path().filename().string());
    }
    std::sort(stamps.begin(), stamps.end());
    ASSERT_EQ(stamps.size(), 2u);
    const std::string second = versions + "/" + stamps[0];
    const std::string third = versions + "/" + stamps[1];
    // The third run's record as a run stopped before its end leaves it.
    const auto unended = [&] {
        std::istringstream lines(ReadWholeFile(third + ".run"));
        std::string kept;
        for (std::string line; std::getline(lines, line);) {
            // rfind with a start position of 0 tests only whether the line starts with "end\t".
            if (line.rfind("end\t", 0) != 0)
                kept += line + "\n";
        }
        m_files.CreateFile("save/.zephyrcask/Letters/versions/" + stamps[1] + ".run", kept);
    };
    const std::string pristine = m_files.Path("pristine");
    // A pristine copy of save, so each case starts from the same whole history.
    ASSERT_EQ(std::system(("cp -a '" + m_files.Path("save") + "' '" + pristine + "'").c_str()), 0);
    const struct
    {
        const char* name;
        std::function<void()> damage;
        std::string lines;
    } cases[] = {
        {"a record that cannot be read",
         [&] {
             ASSERT_EQ(::unlink((third + ".run").c_str()), 0);
             // A folder where the record should be: reading it fails with the system's "Is a
             // directory" message, which verify prints.
             ASSERT_EQ(::mkdir((third + ".run").c_str(), 0700), 0);
         },
         "unreadable  " + third + ".run  (Is a directory)\n"},
        {"a version gone", [&] { ASSERT_EQ(::unlink((second + "/Letters/a").c_str()), 0); },
         "missing  " + second +
             "/Letters/a  (its record says the backup set it aside; it is not among the versions)\n"},
        {"an entry no record names among a run's versions",
         [&] {
             // The stray file is made outside and then moved in, so it appears among the second
             // backup's versions without any record naming it.
             m_files.CreateFile("stray", "x");
             ::rename(m_files.Path("stray").c_str(), (second + "/Letters/stray").c_str());
         },
         "extra  " + second + "/Letters/stray  (no record names it)\n"},
        {"versions whose record is gone", [&] { ASSERT_EQ(::unlink((second + ".run").c_str()), 0); },
         "extra  " + second + "  (no record names it)\n"},
        {"a stopped run's last entry written down and never moved",
         [&] {
             unended();
             // A stopped run whose record names c although c was never moved among the versions:
             // verify counts this as no problem, so the expected lines are empty.
             ASSERT_EQ(::unlink((third + "/Letters/c").c_str()), 0);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the pristine copy, so the damage of one case cannot show in the
        // next.
        ASSERT_EQ(std::system(("rm -rf '" + m_files.Path("save") + "' && cp -a '" + pristine + "' '" +
                               m_files.Path("save") + "'")
                                  .c_str()),
                  0);
        c.damage();
        const std::string before = ListTree(m_files.Path("save"));
        const CProgramResult result = Cli({"verify", "Docs", "--versions"});
        // Exit code 0 and "whole" when no lines are expected; otherwise exit code 1 and a count of
        // one problem.
        EXPECT_EQ(result.nExitCode, c.lines.empty() ? 0 : 1);
        EXPECT_EQ(result.strOut, "The copy is whole.\n" + c.lines +
                                     (c.lines.empty() ? "The versions are whole.\n" : "1 problem in the versions.\n"));
        EXPECT_EQ(ListTree(m_files.Path("save")), before) << "verify writes nothing";
    }
}

TEST_F(CliRunTest, VerifyRefusesACopyThatALinkMakesTheOriginal)
{
    m_files.CreateFile("Letters/a", "a");
    m_files.CreateDir("save");
    // The copy's path is a link to the original folder itself.
    ASSERT_EQ(::symlink(m_files.Path("Letters").c_str(), m_files.Path("save/Letters").c_str()), 0);
    // The alias links to the whole files folder, so alias/Letters reaches the original through a
    // link in the copy's folder.
    ASSERT_EQ(::symlink(m_files.Path().c_str(), m_files.Path("alias").c_str()), 0);
    const struct
    {
        const char* name;
        std::string copy;
    } cases[] = {
        {"the copy is a link to the original", m_files.Path("save/Letters")},
        {"the copy's folder is a link to the original's", m_files.Path("alias/Letters")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveItems({{m_files.Path("Letters"), c.copy}});
        const CProgramResult result = Cli({"verify", "Docs"});
        EXPECT_EQ(result.nExitCode, 1);
        // The item is left out of the comparison, and the count line says so.
        EXPECT_EQ(result.strOut, "1 copy not compared.\n");
        EXPECT_EQ(result.strErr, "zephyrcask-cli: the copy " + c.copy + " is the original " + m_files.Path("Letters") +
                                     " itself; it was not compared\n");
    }
}

namespace {

// The change lines of a printed plan, in path order (the walk lists them in the file system's order).
std::vector<std::string> SortedChangeLines(const std::string& plan)
{
    std::vector<std::string> lines;
    std::istringstream in(plan);
    for (std::string line; std::getline(in, line);) {
        // Change lines start with two spaces; the summary line also does, and is told apart by "
        // to create, ".
        if (line.rfind("  ", 0) == 0 && line.find(" to create, ") == std::string::npos)
            lines.push_back(line);
    }
    // Sorting by the whole line orders the entries by their status word first, then by path.
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST_F(CliRunTest, DryRunPrintsThePlanOfTheRunThatFollowsAndChangesNothing)
{
    m_files.CreateFile("Letters/a", "a");
    m_files.CreateFile("Letters/b", "b");
    m_files.CreateFile("Letters/keep", "k");
    const std::string save = m_files.Path("save/Letters");
    SaveItems({{m_files.Path("Letters"), save}});
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    // Against the copy: a is edited, new is added, b is removed and keep stays, so one of each.
    m_files.CreateFile("Letters/a", "a, edited");
    m_files.CreateFile("Letters/new", "n");
    ::unlink(m_files.Path("Letters/b").c_str());
    const std::string copyBefore = ListTree(save);
    // The log is read before the plan, to show that a plan is not logged.
    const std::string logBefore = ReadWholeFile(m_db.Path("ZCLog.dat"));

    const CProgramResult plan = Cli({"backup", "Docs", "--dry-run"});
    EXPECT_EQ(plan.nExitCode, 0) << plan.strErr;
    // The plan's first line names the item as source -> copy.
    EXPECT_EQ(plan.strOut.substr(0, plan.strOut.find('\n')), m_files.Path("Letters") + " -> " + save);
    EXPECT_EQ(SortedChangeLines(plan.strOut),
              (std::vector<std::string>{"  created       " + save + "/new", "  removed       " + save + "/b",
                                        "  replaced      " + save + "/a"}));
    EXPECT_NE(plan.strOut.find("\n  1 file to create, 1 to replace, 1 to keep, 1 to remove; "), std::string::npos);
    EXPECT_EQ(ListTree(save), copyBefore);
    EXPECT_EQ(ReadWholeFile(m_db.Path("ZCLog.dat")), logBefore);

    const nlohmann::json json = nlohmann::json::parse(Cli({"backup", "Docs", "--dry-run", "--json"}).strOut);
    EXPECT_EQ(json["profile"], "Docs");
    EXPECT_EQ(json["run"], "backup");
    ASSERT_EQ(json["items"].size(), 1u);
    EXPECT_EQ(json["items"][0]["files"], nlohmann::json::parse(R"({"created":1,"replaced":1,"kept":1,"removed":1})"));
    // Only the three entries that change are listed; the kept file is not.
    EXPECT_EQ(json["items"][0]["changes"].size(), 3u);

    // The run that follows does what the plan said.
    const CProgramResult run = Cli({"backup", "Docs"});
    // The real run's counts match those the plan gave.
    EXPECT_EQ(SummaryCounts(run.strOut), "1 file created, 1 replaced, 1 kept, 1 removed");

    // A restore's plan needs no --yes: it changes nothing.
    m_files.CreateFile("Letters/a", "edited after the backup");
    const CProgramResult restorePlan = Cli({"restore", "Docs", "--dry-run"});
    // Without --yes a restore exits with code 5, but a restore's plan succeeds.
    EXPECT_EQ(restorePlan.nExitCode, 0);
    EXPECT_EQ(SortedChangeLines(restorePlan.strOut),
              (std::vector<std::string>{"  replaced      " + m_files.Path("Letters") + "/a"}));
    EXPECT_EQ(ReadWholeFile(m_files.Path("Letters/a")), "edited after the backup");
}

namespace {

// The room the entries below folder take on disk, each counted once, folder itself left out.
std::uint64_t RoomBelow(const std::string& folder)
{
    // st_blocks counts 512-byte units, so this sums the room the entries take on the drive, not
    // their sizes. lstat counts a link as itself, not its target.
    std::uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st = {};
        if (::lstat(entry.path().c_str(), &st) == 0)
            bytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}

} // namespace

TEST_F(CliRunTest, ABackupsDryRunSaysWhatItWouldKeepAsVersionsAndTheRoomTheyTake)
{
    m_files.CreateFile("Letters/edited", std::string(70000, 'e'));
    m_files.CreateFile("Letters/kept", "kept");
    m_files.CreateFile("Letters/gone/one", std::string(9000, '1'));
    m_files.CreateFile("Letters/gone/deeper/two", "two");
    m_files.CreateFile("Letters/becomes folder", "a file first");
    const std::string save = m_files.Path("save/Letters");
    SaveItems({{m_files.Path("Letters"), save}});
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    // edited shrinks from 70000 bytes to 6, and its old version goes among the versions.
    m_files.CreateFile("Letters/edited", "edited");
    m_files.CreateFile("Letters/new", "new");
    // The gone folder and the file named becomes folder are removed; the latter comes back below
    // as a folder.
    ASSERT_EQ(
        std::system(
            ("rm -r '" + m_files.Path("Letters/gone") + "' '" + m_files.Path("Letters/becomes folder") + "'").c_str()),
        0);
    m_files.CreateFile("Letters/becomes folder/inside", "a folder now");

    // What the backup would set aside: the edited file, the removed folder with all it holds, and the
    // file a folder takes the place of.
    const CProgramResult plan = Cli({"backup", "Docs", "--dry-run"});
    ASSERT_EQ(plan.nExitCode, 0) << plan.strErr;
    const nlohmann::json json = nlohmann::json::parse(Cli({"backup", "Docs", "--dry-run", "--json"}).strOut);
    ASSERT_EQ(json["items"].size(), 1u);
    const nlohmann::json& versions = json["items"][0]["versions"];
    // Three entries: the edited file, the removed folder counted as one with all it holds, and the
    // file the new folder replaces.
    EXPECT_EQ(versions["entries"], 3);
    const auto bytes = versions["bytes"].get<std::uint64_t>();
    char room[32];
    // The plan prints the bytes in MiB with one decimal: for example 81920 bytes is 0.078125 MiB,
    // printed as 0.1 MiB.
    std::snprintf(room, sizeof room, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
    EXPECT_NE(
        plan.strOut.find("\n  2 files to create, 1 to replace, 1 to keep, 1 to remove; 0.0 MiB to write; 3 entries to "
                         "set aside as versions, taking " +
                         std::string(room) + "\n"),
        std::string::npos)
        << plan.strOut;

    // The backup sets aside just those, taking that room among its versions.
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    const std::string versionsFolder = m_files.Path("save/.zephyrcask/Letters/versions");
    std::vector<std::string> runs;
    for (const auto& entry : std::filesystem::directory_iterator(versionsFolder)) {
        if (entry.is_directory())
            runs.push_back(entry.path().string());
    }
    // The first backup set nothing aside, so this backup's run is the only folder of versions.
    ASSERT_EQ(runs.size(), 1u) << "the first backup set nothing aside";
    // The room on the drive below this run's Letters equals the bytes the plan announced.
    EXPECT_EQ(RoomBelow(runs[0] + "/Letters"), bytes);

    // Without versions, nothing is set aside: the plan says nothing of them.
    ASSERT_EQ(Cli({"settings", "keep-versions", "no"}).nExitCode, 0);
    m_files.CreateFile("Letters/edited", "edited again");
    const CProgramResult without = Cli({"backup", "Docs", "--dry-run"});
    EXPECT_EQ(without.strOut.find("as versions"), std::string::npos) << without.strOut;
    const nlohmann::json withoutJson = nlohmann::json::parse(Cli({"backup", "Docs", "--dry-run", "--json"}).strOut);
    // With versions off, the JSON still has the versions field, with zero entries and zero bytes.
    EXPECT_EQ(withoutJson["items"][0]["versions"], nlohmann::json::parse(R"({"entries":0,"bytes":0})"));
}

TEST_F(CliRunTest, RestoreTrashesWhatItReplacesAndADriveWithoutATrashNeedsNoTrash)
{
    m_files.CreateFile("Letters/a", "a");
    SaveItems({{m_files.Path("Letters"), m_files.Path("save/Letters")}});
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);

    m_files.CreateFile("Letters/a", "first edit");
    EXPECT_EQ(Cli({"restore", "Docs", "--yes"}).nExitCode, 0);
    EXPECT_EQ(ReadWholeFile(m_files.Path("Letters/a")), "a");
    // The replaced file goes to the Trash under the data home, in its files folder, keeping its
    // own name.
    EXPECT_EQ(ReadWholeFile(m_files.Path("data/Trash/files/a")), "first edit");

    // A file where the Trash would be: none can be made.
    const std::string noTrash = m_files.CreateFile("not a folder", "") + "/data";
    m_files.CreateFile("Letters/a", "second edit");
    // The data home lies below a plain file, so the restore cannot make a Trash and refuses with
    // exit code 1.
    const CProgramResult refused = Cli({"restore", "Docs", "--yes"}, noTrash);
    EXPECT_EQ(refused.nExitCode, 1);
    EXPECT_EQ(refused.strErr, "zephyrcask-cli: the drive of " + m_files.Path("Letters") +
                                  " has no Trash, so what this run replaces or removes there could not be put back. "
                                  "Nothing there was changed; give --no-trash to replace and remove for good.\n");
    // The refused restore left the edit in place.
    EXPECT_EQ(ReadWholeFile(m_files.Path("Letters/a")), "second edit");

    // --no-trash lets the restore replace the file with nothing put in a Trash.
    const CProgramResult forGood = Cli({"restore", "Docs", "--yes", "--no-trash"}, noTrash);
    EXPECT_EQ(forGood.nExitCode, 0) << forGood.strErr;
    EXPECT_EQ(ReadWholeFile(m_files.Path("Letters/a")), "a");
}

TEST_F(CliRunTest, SettingsTurnTheBackupsVersionsOffAndOn)
{
    m_files.CreateFile("note", "version 1");
    const std::string copy = m_files.Path("save/note");
    SaveItems({{m_files.Path("note"), copy}});
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    // With no settings file, the settings command prints these defaults.
    const std::string defaults = "keep-versions=yes\nkeep-all-versions-days=30\nkeep-daily-versions-months=6\n";
    EXPECT_EQ(Cli({"settings"}).strOut, defaults);

    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        // Each refused setting exits with code 2; the messages name the allowed values and ranges.
        const char* error;
    } mistakes[] = {
        {{"settings", "backup-to-trash", "yes"},
         2,
         "there is no setting \"backup-to-trash\"; the settings are: keep-versions, keep-all-versions-days and "
         "keep-daily-versions-months"},
        {{"settings", "keep-versions"}, 2, "give keep-versions a value: yes or no"},
        {{"settings", "keep-versions", "on"}, 2, "keep-versions is yes or no, not \"on\""},
        {{"settings", "keep-all-versions-days", "-1"}, 2, "keep-all-versions-days is a number of days, 0 to 36500, not \"-1\""},
        {{"settings", "keep-daily-versions-months", "1201"}, 2,
         "keep-daily-versions-months is a number of months, 0 to 1200, not \"1201\""},
        {{"settings", "keep-daily-versions-months", "six"}, 2,
         "keep-daily-versions-months is a number of months, 0 to 1200, not \"six\""},
    };
    for (const auto& mistake : mistakes) {
        const CProgramResult result = Cli(mistake.args);
        EXPECT_EQ(result.nExitCode, mistake.exitCode);
        EXPECT_EQ(result.strErr, std::string("zephyrcask-cli: ") + mistake.error + "\n");
    }
    // None of the refused commands wrote a settings file, so the defaults above did not come from
    // one.
    EXPECT_FALSE(FileExists(m_db.Path("ZCSettings.ini")));

    m_files.CreateFile("note", "version 2, longer");
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    // The second backup kept the first contents as a version.
    EXPECT_EQ(KeptVersionsOf(copy), std::vector<std::string>{"version 1"});

    ASSERT_EQ(Cli({"settings", "keep-versions", "no"}).nExitCode, 0);
    ASSERT_EQ(Cli({"settings", "keep-all-versions-days", "7"}).nExitCode, 0);
    EXPECT_EQ(Cli({"settings"}).strOut, "keep-versions=no\nkeep-all-versions-days=7\nkeep-daily-versions-months=6\n");
    m_files.CreateFile("note", "version 3, longer still");
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    // With versions off, the third backup replaced version 2 and kept nothing of it; only version
    // 1 remains.
    EXPECT_EQ(KeptVersionsOf(copy), std::vector<std::string>{"version 1"}) << "version 2 was deleted for good";

    // A settings file of an older version keeps versions, and is written anew when changed.
    m_db.CreateFile("ZCSettings.ini", "# Zephyrcask settings\nbackup-to-trash=no\n");
    // The older file's unknown key is ignored, and the defaults apply.
    EXPECT_EQ(Cli({"settings"}).strOut, defaults);
    ASSERT_EQ(Cli({"settings", "keep-versions", "yes"}).nExitCode, 0);
    // Once a setting is changed, the file is written anew with all three keys, and the old key is
    // gone.
    EXPECT_EQ(ReadWholeFile(m_db.Path("ZCSettings.ini")), "# Zephyrcask settings\n" + defaults);
}

TEST_F(CliRunTest, EachBackupComesBackAsItWasByTheTimesVersionsLists)
{
    const std::string docs = m_files.Path("docs");
    SaveItems({{docs, m_files.Path("save/docs")}});
    std::vector<std::string> snapshots;
    // Each copy made with cp -a is kept for the rest of the test, so a single entry can be
    // compared with itself as it stood at that backup.
    std::vector<std::string> trees; // each backup's tree, copied aside as it was
    // Five changes, each followed by a backup, so versions lists five times.
    const std::vector<std::function<void()>> changes = {
        [&] { m_files.CreateFile("docs/notes", "first notes", 1000000000); },
        [&] {
            m_files.CreateFile("docs/notes", "second notes, longer", 1000000100);
            m_files.CreateFile("docs/added/file", "added", 1000000100);
        },
        [&] { ASSERT_EQ(std::system(("rm -r '" + m_files.Path("docs/added") + "'").c_str()), 0); },
        [&] {
            m_files.CreateFile("docs/photos/a.jpg", "photo a", 1000000300);
            m_files.CreateFile("docs/photos/old/b.jpg", "photo b", 1000000300);
            m_files.CreateFile("docs/becomes folder", "a file first", 1000000300);
            m_files.CreateFile("docs/becomes file/inside", "a folder first", 1000000300);
            ASSERT_EQ(::chmod(m_files.Path("docs/notes").c_str(), 0600), 0); // its mode alone changes
        },
        [&] {
            m_files.CreateFile("docs/photos/a.jpg", "photo a, retouched", 1000000400);
            ASSERT_EQ(::rename(m_files.Path("docs/photos/old").c_str(), m_files.Path("docs/photos/renamed").c_str()),
                      0);
            ASSERT_EQ(::unlink(m_files.Path("docs/becomes folder").c_str()), 0);
            m_files.CreateFile("docs/becomes folder/inside", "a folder now", 1000000400);
            ASSERT_EQ(std::system(("rm -r '" + m_files.Path("docs/becomes file") + "'").c_str()), 0);
            m_files.CreateFile("docs/becomes file", "a file now", 1000000400);
        },
    };
    for (const auto& change : changes) {
        change();
        ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
        // The listing is taken right after the backup, so it is the tree that backup copied.
        snapshots.push_back(ListTree(docs));
        trees.push_back(m_files.Path("tree " + std::to_string(trees.size())));
        ASSERT_EQ(std::system(("cp -a '" + docs + "' '" + trees.back() + "'").c_str()), 0);
    }

    const CProgramResult listed = Cli({"versions", "Docs"});
    ASSERT_EQ(listed.nExitCode, 0) << listed.strErr;
    std::vector<std::string> times;
    std::istringstream lines(listed.strOut);
    for (std::string line; std::getline(lines, line);)
        times.push_back(line.substr(0, line.find("  ")));
    // One line per backup.
    ASSERT_EQ(times.size(), snapshots.size()) << listed.strOut;
    EXPECT_NE(listed.strOut.find("  2 changed\n"), std::string::npos) << listed.strOut; // notes and added/
    // An entry as it is on disk: its listing, with the bytes of a file.
    const auto entryAsItIs = [](const std::string& path) {
        return ListTree(path) + (std::filesystem::is_regular_file(path) ? ReadWholeFile(path) : std::string());
    };
    // Every entry any backup had, in each way it changed: edited, added, removed, its mode changed, renamed
    // away, a file become a folder and a folder become a file.
    const std::vector<std::string> entries = {"notes",
                                              "added",
                                              "added/file",
                                              "photos",
                                              "photos/a.jpg",
                                              "photos/old/b.jpg",
                                              "photos/renamed",
                                              "becomes folder",
                                              "becomes folder/inside",
                                              "becomes file",
                                              "becomes file/inside"};
    // For each backup, the whole item is restored into a fresh folder, then each entry on its own.
    for (std::size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE("as of " + times[i]);
        const std::string folder = m_files.CreateDir("as of " + std::to_string(i));
        const CProgramResult restored = Cli({"restore", "Docs", "--as-of", times[i], "--to", folder});
        ASSERT_EQ(restored.nExitCode, 0) << restored.strErr;
        EXPECT_EQ(ListTree(folder + "/docs"), snapshots[i]);
        for (std::size_t n = 0; n < entries.size(); ++n) {
            const std::string& entry = entries[n];
            SCOPED_TRACE(entry);
            // Each entry gets its own empty folder, so an earlier restore cannot leave a clash.
            const std::string one = m_files.CreateDir("as of " + std::to_string(i) + " entry " + std::to_string(n));
            const CProgramResult alone = Cli({"restore", "Docs", "--as-of", times[i], docs + "/" + entry, "--to", one});
            const std::string then = trees[i] + "/" + entry;
            // symlink_status makes a dangling link count as there. An entry absent at that backup
            // must fail with exit code 1 and leave its folder empty.
            if (!std::filesystem::exists(std::filesystem::symlink_status(then))) {
                EXPECT_EQ(alone.nExitCode, 1);
                EXPECT_EQ(alone.strErr, "zephyrcask-cli: " + docs + "/" + entry + " was not there at the backup of " +
                                            times[i] + "; nothing was restored\n");
                EXPECT_TRUE(std::filesystem::is_empty(one));
                continue;
            }
            ASSERT_EQ(alone.nExitCode, 0) << alone.strErr;
            // A single entry lands in the given folder under its own last name.
            EXPECT_EQ(entryAsItIs(one + "/" + std::filesystem::path(entry).filename().string()), entryAsItIs(then));
        }
    }
    const CProgramResult notes = Cli({"versions", "Docs", docs + "/notes"});
    // "first notes" is 11 bytes. It was set aside by the second backup, the one at times[1]; the
    // chmod of the fourth change adds no line of bytes here.
    EXPECT_EQ(notes.strOut, times[1] + "  11 bytes\n");

    // Over the originals, after the warning: what it replaces goes to the Trash.
    const CProgramResult over = Cli({"restore", "Docs", "--as-of", times[0], "--yes"});
    ASSERT_EQ(over.nExitCode, 0) << over.strErr;
    EXPECT_EQ(ListTree(docs), snapshots[0]);
    EXPECT_EQ(ReadWholeFile(m_files.Path("data/Trash/files/notes")), "second notes, longer");
    EXPECT_EQ(ListTree(m_files.Path("save/docs")), snapshots.back()) << "the copy is only read";

    // One entry over its original: the rest of the item is left as it is.
    // The copy and what its versions folder holds (the folder itself held a plan's rebuild for a while).
    const auto copyAndVersions = [&] {
        const std::string versions = ListTree(m_files.Path("save/.zephyrcask/docs/versions"));
        // The first line of the versions listing is the folder itself, so it is dropped.
        return ListTree(m_files.Path("save/docs")) + versions.substr(versions.find('\n') + 1);
    };
    const std::string before = copyAndVersions();
    // A path is taken as the trees name it: "." steps and a trailing separator (a completed folder's) go.
    const CProgramResult photos = Cli({"restore", "Docs", "--as-of", times[4], docs + "/./photos/", "--yes"});
    ASSERT_EQ(photos.nExitCode, 0) << photos.strErr;
    // The first output line names the entry inside the copy, with the backup's time.
    EXPECT_EQ(photos.strOut.substr(0, photos.strOut.find('\n')),
              "copied   " + m_files.Path("save/docs/photos") + " -> " + docs + "/photos  (as of the backup of " +
                  times[4] + ")")
        << "named as the copy's entry, never as the folder it was rebuilt in";
    // Only photos is restored, so notes keeps its contents from the earlier restore.
    EXPECT_EQ(ListTree(docs + "/photos"), ListTree(trees[4] + "/photos"));
    EXPECT_EQ(ReadWholeFile(docs + "/notes"), "first notes");
    const std::string photo = docs + "/photos/a.jpg";
    // In the fourth backup a.jpg held "photo a"; it was retouched in the fifth, so the plan
    // replaces it.
    const CProgramResult plan = Cli({"restore", "Docs", "--as-of", times[3], photo, "--dry-run"});
    ASSERT_EQ(plan.nExitCode, 0) << plan.strErr;
    EXPECT_EQ(plan.strOut.substr(0, plan.strOut.find('\n')),
              m_files.Path("save/docs/photos/a.jpg") + " -> " + photo + "  (as of the backup of " + times[3] + ")");
    EXPECT_EQ(SortedChangeLines(plan.strOut), std::vector<std::string>{"  replaced      " + photo});
    const nlohmann::json json =
        nlohmann::json::parse(Cli({"restore", "Docs", "--as-of", times[3], photo, "--dry-run", "--json"}).strOut);
    EXPECT_EQ(json["run"], "restore");
    ASSERT_EQ(json["items"].size(), 1u);
    EXPECT_EQ(json["items"][0]["from"], m_files.Path("save/docs/photos/a.jpg"));
    EXPECT_EQ(json["items"][0]["to"], photo);
    EXPECT_EQ(json["items"][0]["as_of"], times[3]);
    EXPECT_EQ(json["items"][0]["changes"],
              nlohmann::json::parse(R"([{"change":"replaced","path":")" + photo + R"("}])"));
    const std::string elsewhere = m_files.CreateDir("elsewhere");
    const CProgramResult planTo = Cli({"restore", "Docs", "--as-of", times[3], photo, "--to", elsewhere, "--dry-run"});
    // Into an empty folder the same entry is created, not replaced.
    EXPECT_EQ(SortedChangeLines(planTo.strOut), std::vector<std::string>{"  created       " + elsewhere + "/a.jpg"});
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "a plan makes nothing";
    EXPECT_EQ(ReadWholeFile(photo), "photo a, retouched") << "a plan changes nothing";
    EXPECT_EQ(copyAndVersions(), before) << "and leaves nothing among the versions";
    // With --yes the single file is brought back, and its current contents go to the Trash.
    const CProgramResult photoThen = Cli({"restore", "Docs", "--as-of", times[3], photo, "--yes"});
    ASSERT_EQ(photoThen.nExitCode, 0) << photoThen.strErr;
    EXPECT_EQ(ReadWholeFile(photo), "photo a");
    EXPECT_EQ(ReadWholeFile(m_files.Path("data/Trash/files/a.jpg")), "photo a, retouched");
    // Restoring one file left its sibling folder renamed as the last backup had it.
    EXPECT_EQ(ListTree(docs + "/photos/renamed"), ListTree(trees[4] + "/photos/renamed"));

    const std::string untouched = m_files.CreateDir("untouched");
    // A folder that already holds an entry named notes, for the clash case.
    m_files.CreateFile("taken/notes", "someone's");
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        std::string error;
    } mistakes[] = {
        {{"restore", "Docs", "--as-of", "last tuesday", "--to", untouched},
         2,
         "cannot read the time \"last tuesday\"; give a time that versions lists, a date (2026-12-01), yesterday or "
         "3 days ago"},
        {{"restore", "Docs", "--as-of", "1990-01-01", "--to", untouched}, 1, ""},
        {{"restore", "Docs", "--as-of", times[0], "--to", m_files.Path("as of 0")},
         2,
         "\"docs\" is in " + m_files.Path("as of 0") +
             " already; choose an empty folder, or move it away. Nothing was restored."},
        {{"restore", "Docs", "--as-of", times[0], m_files.Path("tree 0"), "--to", untouched},
         2,
         m_files.Path("tree 0") + " is not an item of Docs nor inside one"},
        {{"restore", "Docs", "--as-of", times[4], docs + "/becomes folder/inside", docs + "/becomes file/inside",
          "--to", untouched},
         2,
         "Two of the chosen entries are named \"inside\"; restore them one at a time. Nothing was restored."},
        {{"restore", "Docs", "--as-of", times[0], docs + "/notes", "--to", m_files.Path("taken")},
         2,
         "\"notes\" is in " + m_files.Path("taken") + " already; choose an empty folder, or move it away. Nothing was "
         "restored."},
        {{"restore", "Docs", "--as-of", times[0], docs + "/notes", "--to", m_files.Path("save/docs/photos")},
         2,
         m_files.Path("save/docs/photos") + " is inside the backup copy " + m_files.Path("save/docs") +
             "; choose a folder outside it. Nothing was restored."},
        {{"restore", "Docs", "--as-of", times[1], docs + "/notes", docs + "/photos", "--to", untouched},
         1,
         docs + "/photos was not there at the backup of " + times[1] + "; nothing was restored"},
        {{"restore", "Docs", "--as-of", times[4], docs + "/photos", docs + "/photos/a.jpg", "--yes"},
         2,
         docs + "/photos/a.jpg is " + docs + "/photos or inside it; name only one of them; nothing was restored"},
        {{"restore", "Docs", "--as-of", times[1], docs + "/added/file", "--yes"},
         1,
         "the folder " + docs + "/added that held " + docs +
             "/added/file is not there; restore the folder above it, or give --to; nothing was restored"},
    };
    // Every mistake must leave the originals as they are now.
    const std::string originals = ListTree(docs);
    for (const auto& mistake : mistakes) {
        const CProgramResult result = Cli(mistake.args);
        EXPECT_EQ(result.nExitCode, mistake.exitCode) << result.strErr;
        // An empty expected message means the test checks only that stderr says nothing was
        // restored; that is the case of a date before every backup.
        if (!mistake.error.empty())
            EXPECT_EQ(result.strErr, "zephyrcask-cli: " + mistake.error + "\n");
        else
            EXPECT_NE(result.strErr.find("nothing was restored"), std::string::npos) << result.strErr;
        // Nothing was written into the empty target folder either.
        EXPECT_TRUE(std::filesystem::is_empty(untouched)) << result.strErr;
        EXPECT_EQ(ListTree(docs), originals) << result.strErr;
    }
    EXPECT_EQ(ReadWholeFile(m_files.Path("taken/notes")), "someone's");

    // A backup the keeping rule thinned out is no time to restore: its time brings back the one before it.
    std::vector<std::string> records;
    for (const auto& entry : std::filesystem::directory_iterator(m_files.Path("save/.zephyrcask/docs/versions"))) {
        if (entry.path().extension() == ".run")
            records.push_back(entry.path().filename().string());
    }
    // Record names sort by time, so records[2] is the third backup's.
    std::sort(records.begin(), records.end());
    ASSERT_EQ(records.size(), times.size());
    const std::string third = "save/.zephyrcask/docs/versions/" + records[2];
    // Appending a "folded" line to the third backup's record marks that backup as thinned out.
    m_files.CreateFile(third, ReadWholeFile(m_files.Path(third)) + "folded\n");
    const std::string thinned = m_files.CreateDir("thinned");
    const CProgramResult restored = Cli({"restore", "Docs", "--as-of", times[2], "--to", thinned});
    ASSERT_EQ(restored.nExitCode, 0) << restored.strErr;
    EXPECT_EQ(ListTree(thinned + "/docs"), snapshots[1]);
}

TEST_F(CliRunTest, ABackupToAFullDriveRemovesTheOldestVersionsForRoomAndSaysWhich)
{
    // A 4 MiB drive; if one cannot be made here, the test is skipped.
    const CSmallDrive drive(4 << 20);
    if (!drive.Problem().empty())
        GTEST_SKIP() << drive.Problem();
    const std::string copy = drive.Path() + "/big";
    SaveItems({{m_files.Path("big"), copy}});
    // Each text takes a third of the drive or more: the copy and one version fill it.
    const auto backUp = [&](char fill, std::time_t mtime) {
        // 1536 KiB is 1572864 bytes. The copy and one kept version take about 3 MiB of the 4, so a
        // third text does not fit next to both.
        m_files.CreateFile("big", std::string(1536 << 10, fill), mtime);
        return Cli({"backup", "Docs"});
    };
    ASSERT_EQ(backUp('a', 1000000000).nExitCode, 0);
    ASSERT_EQ(backUp('b', 1000000100).nExitCode, 0);
    std::vector<CVersionRunInfo> runs;
    // Both earlier backups have a run record; the one from the first backup kept nothing.
    ASSERT_EQ(ListVersionRuns(SystemCalls(), copy, &runs), 0);
    ASSERT_EQ(runs.size(), 2U);
    // The message names the times of both earlier runs, in local time.
    const std::string said = "To make room on its drive, the earlier versions of " + copy + " kept by the backups of " +
                             LocalTimeText(runs[0].when) + " and " + LocalTimeText(runs[1].when) + " were removed.\n";

    const CProgramResult third = backUp('c', 1000000200);
    EXPECT_EQ(third.nExitCode, 0) << third.strErr;
    EXPECT_NE(third.strOut.find(said), std::string::npos) << third.strOut;
    // The copy now holds the third text in full.
    EXPECT_EQ(ReadWholeFile(copy), std::string(1536 << 10, 'c'));
    // Among the versions, only the second text remains.
    EXPECT_EQ(KeptVersionsOf(copy), std::vector<std::string>{std::string(1536 << 10, 'b')})
        << "the third backup kept what it replaced";
}

TEST_F(CliRunTest, ExclusionsAreAddedListedCheckedHonouredAndTakenAway)
{
    const std::string home = m_files.Path("home");
    m_files.CreateFile("home/notes.txt", "notes", 1000000000);
    m_files.CreateFile("home/draft.tmp", "draft", 1000000000);
    m_files.CreateFile("home/keep.tmp", "keep", 1000000000);
    m_files.CreateFile("home/code/node_modules/x.js", "x", 1000000000);
    // A folder with this tag file is left out by a rule the program has built in.
    m_files.CreateFile("home/.cache/app/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55", 1000000000);
    m_files.CreateFile("home/.cache/app/blob", "blob", 1000000000);
    const std::string copy = m_files.Path("save/home");
    SaveItems({{home, copy}});

    // A trailing separator limits a rule to folders; "!" takes back what an earlier rule left out.
    ASSERT_EQ(Cli({"exclude", "Docs", "*.tmp", "node_modules/", "!keep.tmp"}).nExitCode, 0);
    // The rules are stored one per line, in the order given, in a file beside slot 0's profile
    // file.
    EXPECT_EQ(ReadWholeFile(m_db.Path("ZCprofile0.exclude")), "*.tmp\nnode_modules/\n!keep.tmp\n");
    // The built-in rules are listed after the profile's own, marked as built in.
    EXPECT_EQ(Cli({"exclusions", "Docs"}).strOut,
              "*.tmp\nnode_modules/\n!keep.tmp\n(built in) folders holding a CACHEDIR.TAG: left out\n"
              "(built in) entries marked nodump (chattr +d): left out\n");
    const struct
    {
        std::string path;
        std::string said;
    } checks[] = {
        {home + "/draft.tmp", "left out by line 1: *.tmp"},
        {home + "/keep.tmp", "copied, taken back by line 3: !keep.tmp"},
        {home + "/code/node_modules/x.js", "left out, as its folder " + home + "/code/node_modules is left out by line 2: node_modules/"},
        {home + "/.cache/app", "left out (it holds a CACHEDIR.TAG)"},
        {home + "/.cache/app/blob", "left out, as its folder " + home + "/.cache/app is left out (that folder holds a CACHEDIR.TAG)"},
        {home + "/notes.txt", "copied: no rule names it"},
        {home, "copied: an item itself is never left out"},
    };
    // --check says, for each path, whether it would be copied and which rule decides.
    for (const auto& check : checks)
        EXPECT_EQ(Cli({"exclusions", "Docs", "--check", check.path}).strOut, check.path + ": " + check.said + "\n");

    const CProgramResult plan = Cli({"backup", "Docs", "--dry-run"});
    // Three entries are left out: draft.tmp, the node_modules folder and the tagged .cache/app
    // folder. A left-out folder counts as one entry, whatever it holds.
    EXPECT_NE(plan.strOut.find("; 3 entries left out by the exclusions"), std::string::npos) << plan.strOut;
    const CProgramResult backup = Cli({"backup", "Docs"});
    ASSERT_EQ(backup.nExitCode, 0) << backup.strErr;
    EXPECT_NE(backup.strOut.find("; 3 entries left out by the exclusions"), std::string::npos) << backup.strOut;
    EXPECT_FALSE(FileExists(copy + "/draft.tmp"));
    EXPECT_FALSE(FileExists(copy + "/code/node_modules"));
    EXPECT_FALSE(FileExists(copy + "/.cache/app"));
    // The "!" rule brought keep.tmp back.
    EXPECT_EQ(ReadWholeFile(copy + "/keep.tmp"), "keep");
    const CProgramResult verified = Cli({"verify", "Docs"});
    EXPECT_EQ(verified.nExitCode, 0);
    // Verify does not count the left-out entries as missing; it reports them on a line of their
    // own.
    EXPECT_EQ(verified.strOut, "The exclusions left out 3 entries.\nThe copy is whole.\n");

    const struct
    {
        std::vector<std::string> args;
        std::string error;
    } mistakes[] = {
        {{"exclude", "Docs", "file[0-9"}, "\"file[0-9\" is no rule: its \"[\" at character 5 is never closed by \"]\"; nothing was changed"},
        {{"exclude", "Docs", "# a note"}, "\"# a note\" is no rule: it is blank or a comment; nothing was changed"},
        {{"include", "Docs", "*.log"}, "Docs has no rule \"*.log\"; see its rules with: zephyrcask-cli exclusions \"Docs\"; nothing was changed"},
    };
    for (const auto& mistake : mistakes) {
        const CProgramResult result = Cli(mistake.args);
        // Each mistake exits with code 2 and changes nothing.
        EXPECT_EQ(result.nExitCode, 2);
        EXPECT_EQ(result.strErr, "zephyrcask-cli: " + mistake.error + "\n");
    }
    // The rules file is unchanged after the three mistakes.
    EXPECT_EQ(ReadWholeFile(m_db.Path("ZCprofile0.exclude")), "*.tmp\nnode_modules/\n!keep.tmp\n");

    ASSERT_EQ(Cli({"include", "Docs", "*.tmp", "node_modules/", "!keep.tmp"}).nExitCode, 0);
    // Taking away every rule removes the rules file.
    EXPECT_FALSE(FileExists(m_db.Path("ZCprofile0.exclude"))) << "no rules, no file";
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 0);
    EXPECT_EQ(ReadWholeFile(copy + "/draft.tmp"), "draft") << "taken away, the rule's entries are copied again";
    EXPECT_EQ(ReadWholeFile(copy + "/code/node_modules/x.js"), "x");
    // The built-in rule for tagged folders still applies with no rules file.
    EXPECT_FALSE(FileExists(copy + "/.cache/app")) << "the built-in rule stays";
}
