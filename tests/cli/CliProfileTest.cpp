/*
 * Drives the command-line program as a child process against a temporary database folder and
 * checks its profile-editing commands. One test builds profiles with new, add, remove, rename,
 * comment and delete, then has CZephyrcaskDoc write the same profiles through its own calls into a
 * second folder and compares the two folders byte for byte. Other tests check that refused edits
 * exit with a set code and message and leave every file as it was. They also check the
 * twenty-profile limit, the reuse of a freed slot, and that a held CInstanceLock turns every
 * change away. Each test gets a fresh fixture: an empty database folder, and a files folder
 * holding letters/a.txt, report.txt and an empty save folder.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "platform/CInstanceLock.h"
#include "store/CZephyrcaskDoc.h"
#include "store/ProfileFile.h"
#include "support/CFixedClock.h"
#include "support/CScriptedMessageBox.h"
#include "support/CTempDir.h"
#include "support/RunProgram.h"

namespace {

// Every file of a folder with its bytes: what a refused change must leave as it was.
std::map<std::string, std::string> FolderBytes(const CTempDir& dir)
{
    std::map<std::string, std::string> files;
    // directory_iterator does not descend, so only the folder's own entries count. Keys are bare
    // file names, so two folders at different paths compare equal when they hold the same names
    // with the same bytes.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return files;
}

// Each test gets its own pair of temporary folders, so no test sees another's profiles or copies.
class CliProfileTest : public ::testing::Test
{
protected:
    // These three entries are the ones the add commands of the tests name as sources and
    // destination folders.
    CliProfileTest()
    {
        m_files.CreateFile("letters/a.txt", "a");
        m_files.CreateFile("report.txt", "r");
        m_files.CreateDir("save");
    }

    // The config and data homes are pointed below m_files, so the program reads and writes no
    // settings or data outside the test's folders.
    CProgramResult Cli(std::vector<std::string> args, const CTempDir& db) const
    {
        // The database option goes in front of the command words, so every command the tests give
        // acts on the given folder.
        args.insert(args.begin(), {"--database", db.Path()});
        return RunProgram(ZC_CLI_PATH, args,
                          {{"XDG_CONFIG_HOME", m_files.Path("config")}, {"XDG_DATA_HOME", m_files.Path("data")}});
    }
    CProgramResult Cli(std::vector<std::string> args) const { return Cli(std::move(args), m_db); }

    // ASSERT_EQ inside a helper returns only from the helper, so a failed command is reported with
    // its stderr but the calling test goes on.
    void MustRun(const std::vector<std::string>& args) const
    {
        const CProgramResult result = Cli(args);
        ASSERT_EQ(result.nExitCode, 0) << result.strErr;
    }

    // m_db is the folder the program keeps its catalogue, profile files and log in.
    CTempDir m_db;
    // m_files holds the sources, the save destination, and the config and data homes.
    CTempDir m_files;
};

} // namespace

TEST_F(CliProfileTest, ProfileMadeFromTheCommandLineIsTheFilesTheWindowWrites)
{
    // Docs lands in slot 0, Mail in slot 1 and Old in slot 2, the order the window-side loop below
    // fills.
    MustRun({"new", "Docs", "--comment", "daily"});
    MustRun({"new", "Mail"});
    MustRun({"new", "Old"});
    // With a folder destination, the item's copy is the destination folder plus the source's own
    // name, trailing separators dropped: letters/ into save gives save/letters, as the window's
    // item for slot 0 below shows.
    MustRun({"add", "Docs", m_files.Path("letters/"), m_files.Path("save")});
    MustRun({"add", "Docs", m_files.Path("report.txt"), m_files.Path("save/")});
    // save/letters/.. names save, so this item copies report.txt to save/report.txt. It is Mail's
    // item 0, which the remove below takes out again.
    MustRun({"add", "Mail", m_files.Path("report.txt"), m_files.Path("save/letters/..")});
    MustRun({"add", "Mail", m_files.Path("letters/a.txt"), m_files.Path("letters")});
    // Item numbers start at 0, so this leaves Mail with only letters/a.txt copied into letters,
    // which the window builds as the single item of slot 1.
    MustRun({"remove", "Mail", "0"});
    MustRun({"rename", "Mail", "Post"});
    MustRun({"comment", "Post", "weekly"});
    // The deleted profile keeps its slot and its profile file, which is why the window side clears
    // slot 2's name and the listing still holds ZCprofile2.dat.
    MustRun({"delete", "Old"});

    // The same profiles made in the window: New, Define's Add and Save, the catalogue written at close,
    // with the creation times the command line took.
    CScriptedMessageBox messages;
    CFixedClock clock;
    CZephyrcaskDoc cliDoc(messages, clock, {});
    // cliDoc reads the catalogue the command line wrote only for its creation times, which come
    // from the real clock at the time of each new command and cannot be chosen in advance.
    cliDoc.LoadCatalogue(m_db.Path("Zephyrcask10.dat"));
    CTempDir window;
    CZephyrcaskDoc doc(messages, clock, {});
    // The window's doc writes into its own folder, so the two sets of files can be compared name
    // by name.
    doc.m_strDatabaseFolder = window.Path();
    const std::vector<std::string> names = {"Docs", "Post", "Old"};
    for (int slot = 0; slot < 3; ++slot) {
        doc.m_strProfileName[slot] = names[slot];
        doc.m_nCreatedDay[slot] = cliDoc.m_nCreatedDay[slot];
        doc.m_nCreatedMonth[slot] = cliDoc.m_nCreatedMonth[slot];
        doc.m_nCreatedYear[slot] = cliDoc.m_nCreatedYear[slot];
        doc.m_nCreatedHour[slot] = cliDoc.m_nCreatedHour[slot];
        doc.m_nCreatedMinute[slot] = cliDoc.m_nCreatedMinute[slot];
        doc.m_nCreatedSecond[slot] = cliDoc.m_nCreatedSecond[slot];
        // Every slot gets a profile file, Old's included, matching the file a delete leaves
        // behind.
        CreateEmptyProfileFile(doc, slot);
    }
    doc.m_strComment[0] = "daily";
    doc.m_strComment[1] = "weekly";
    // A cleared name is what a deleted slot looks like in the catalogue the window writes.
    doc.m_strProfileName[2].clear();
    SaveProfileFile(doc, 0,
                    {{m_files.Path("letters"), m_files.Path("save/letters"), EItemKind::Folder},
                     {m_files.Path("report.txt"), m_files.Path("save/report.txt"), EItemKind::File}});
    SaveProfileFile(doc, 1, {{m_files.Path("letters/a.txt"), m_files.Path("letters/a.txt"), EItemKind::File}});
    // The catalogue and an empty log complete the same set of files the command line left in m_db.
    doc.SaveCatalogue();
    doc.CreateEmptyLog();

    // The times are copied across, so equality alone would pass even with zero times; this check
    // shows cliDoc really read a time.
    EXPECT_EQ(cliDoc.m_nCreatedYear[0] > 2000, true) << "the creation time is now";
    // ListFolder lists the names space-separated; only these five files may exist, nothing left
    // over from a save.
    EXPECT_EQ(ListFolder(m_db.Path()), "ZCLog.dat ZCprofile0.dat ZCprofile1.dat ZCprofile2.dat Zephyrcask10.dat");
    EXPECT_EQ(FolderBytes(m_db), FolderBytes(window));
    // The folder is whole: a backup can run in it at once.
    MustRun({"backup", "Docs"});
}

TEST_F(CliProfileTest, RefusedChangesSayWhyAndLeaveEveryFileAsItWas)
{
    MustRun({"new", "Docs"});
    MustRun({"add", "Docs", m_files.Path("letters"), m_files.Path("save")});
    // A file named letters elsewhere would also copy to save/letters, the place Docs' folder item
    // already copies to.
    m_files.CreateFile("other/letters", "another item named letters");
    // save/letters now exists as a folder, so adding report.txt into it is refused for landing
    // inside the existing item's copy, and not because the folder is missing.
    m_files.CreateDir("save/letters/inner");
    const std::string nameNeeded =
        "zephyrcask-cli: a profile needs a name: it cannot be listed or opened without one\n";
    // One refused command: its arguments, the exit code it must give, and a piece its stderr must
    // contain. An empty piece matches any stderr, so the last case checks only its exit code. Exit
    // code 7 marks a refused edit, 3 an unknown profile, and 2 an argument that is not a number.
    struct CCase
    {
        std::vector<std::string> args;
        int nExitCode;
        std::string strErr;
    } cases[] = {
        {{"new", ""}, 7, nameNeeded},
        {{"new", " \t"}, 7, nameNeeded},
        {{"rename", "Docs", "  "}, 7, nameNeeded},
        {{"add", "Docs", m_files.Path("other/letters"), m_files.Path("save")}, 7, "already copies to"},
        {{"add", "Docs", m_files.Path("report.txt"), m_files.Path("save/letters")}, 7, "already copies to"},
        {{"add", "Docs", m_files.Path("missing"), m_files.Path("save")}, 7, "does not exist"},
        {{"add", "Docs", m_files.Path("report.txt"), m_files.Path("report.txt")}, 7, "is not a folder"},
        {{"add", "Docs", "/", m_files.Path("save")}, 7, "zephyrcask-cli: FROM must be a file or a folder below the root"},
        {{"remove", "Docs", "1"}, 7, "has no item 1"},
        {{"remove", "Docs", "-1"}, 7, "has no item -1"},
        {{"comment", "Nobody", "x"}, 3, "no profile is named \"Nobody\""},
        {{"delete", ""}, 3, "no profile is named"},
        {{"remove", "Docs", "first"}, 2, ""},
    };
    // One snapshot serves every case, so a case that wrote anything fails its own check and every
    // later one.
    const auto before = FolderBytes(m_db);
    for (const CCase& c : cases) {
        const CProgramResult result = Cli(c.args);
        // Every case has at least two arguments, so args[1] is always there to print.
        EXPECT_EQ(result.nExitCode, c.nExitCode) << c.args[0] << " " << c.args[1] << ": " << result.strErr;
        EXPECT_NE(result.strErr.find(c.strErr), std::string::npos) << result.strErr;
        EXPECT_EQ(FolderBytes(m_db), before) << c.args[0] << " " << c.args[1];
    }
}

TEST_F(CliProfileTest, TheTwentyFirstProfileIsRefusedAndAFreedSlotTakesTheNext)
{
    // P0 to P19 fill slots 0 to 19, the whole catalogue.
    for (int n = 0; n < 20; ++n)
        MustRun({"new", "P" + std::to_string(n)});
    const CProgramResult full = Cli({"new", "Extra"});
    EXPECT_EQ(full.nExitCode, 7);
    EXPECT_EQ(full.strErr, "zephyrcask-cli: Profiles are full!\n");

    // The item gives P4's profile file content, so the empty list below shows that a new profile
    // does not take over what the slot's old file held.
    MustRun({"add", "P4", m_files.Path("report.txt"), m_files.Path("save")});
    MustRun({"delete", "P4"});
    EXPECT_TRUE(FileExists(m_db.Path("ZCprofile4.dat"))) << "a deleted profile's definition file is kept";
    // The freed slot 4 is the one the new profile takes.
    MustRun({"new", "Extra"});
    EXPECT_EQ(Cli({"items", "Extra", "--json"}).strOut, "[]\n") << "the new profile starts empty in slot 4";
}

TEST_F(CliProfileTest, EveryChangeIsTurnedAwayWhileAnotherInstanceHoldsTheFolder)
{
    MustRun({"new", "Docs"});
    // The snapshot is taken before the lock, so it holds Docs' files exactly as the program left
    // them.
    const auto before = FolderBytes(m_db);
    // The lock stands for a running window for as long as the test runs.
    const CInstanceLock window(m_db.Path());
    // Without the lock held, the exit codes below would say nothing, so the test stops here.
    ASSERT_TRUE(window.IsHeld());
    // One of each command that changes profiles; all of them must be stopped the same way.
    const std::vector<std::vector<std::string>> commands = {
        {"new", "Mail"},         {"add", "Docs", m_files.Path("report.txt"), m_files.Path("save")},
        {"remove", "Docs", "0"}, {"comment", "Docs", "x"},
        {"rename", "Docs", "D"}, {"delete", "Docs"},
    };
    for (const auto& args : commands) {
        const CProgramResult result = Cli(args);
        // Exit code 6 is the one every refused command gives while the folder is held.
        EXPECT_EQ(result.nExitCode, 6) << args[0] << ": " << result.strErr;
        EXPECT_NE(result.strErr.find("in use by another Zephyrcask"), std::string::npos) << result.strErr;
    }
    // After all six attempts, no file of the folder has changed.
    EXPECT_EQ(FolderBytes(m_db), before);
}
