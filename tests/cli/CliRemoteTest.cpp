#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "support/CSmallDrive.h"
#include "support/CTempDir.h"
#include "support/CTestRcloneServer.h"
#include "support/CTestSshServer.h"
#include "support/RunProgram.h"
#include "support/TreeListing.h"

namespace {

// A profile "Docs" whose one item copies a folder to another machine: the test's own sshd on loopback,
// reached as ssh's configuration names it. Its sessions see a folder of the test's as their root, so the
// copy's path there names nothing on this machine: only the connection reaches it.
class CliRemoteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.Problem().empty())
            GTEST_SKIP() << m_server.Problem();
        m_files.CreateFile("docs/notes.txt", "notes", 1000000000);
        m_files.CreateFile("docs/deep/deeper/large", std::string(3 << 20, 'x') + "end", 1100000000);
        m_files.CreateFile("docs/script", "#!/bin/sh\n", 1200000000);
        for (int i = 0; i < 40; ++i)
            m_files.CreateFile("docs/many/" + std::to_string(i % 4) + "/" + std::to_string(i), std::string(i * 97, 'm'),
                               1400000000 + i);
        ::chmod(m_files.Path("docs/script").c_str(), 0750);
        ::link(m_files.Path("docs/notes.txt").c_str(), m_files.Path("docs/deep/second name").c_str());
        ::symlink("notes.txt", m_files.Path("docs/link").c_str());
        ::setxattr(m_files.Path("docs/script").c_str(), "user.origin", "mail", 4, 0);
        ::mkdir((m_server.Root() + "/far").c_str(), 0755);
        m_strFar = m_server.Root() + "/far";
        m_strLocation = std::string(CTestSshServer::kHost) + ":/far";
    }

    // sshCommand: how ssh is started, the test's server by default.
    CProgramResult Cli(std::vector<std::string> args, const std::string& sshCommand = {}) const
    {
        args.insert(args.begin(), {"--database", m_db.Path()});
        return RunProgram(ZC_CLI_PATH, args,
                          {{"ZEPHYRCASK_SSH", sshCommand.empty() ? m_server.SshCommand() : sshCommand},
                           {"XDG_CONFIG_HOME", m_files.Path("config")},
                           {"XDG_DATA_HOME", m_files.Path("data")}});
    }
    void MustRun(const std::vector<std::string>& args) const
    {
        const CProgramResult result = Cli(args);
        ASSERT_EQ(result.nExitCode, 0) << result.strOut << result.strErr;
    }
    // What rsync would change to make to the same tree as from, down to each file's bytes: nothing for a
    // whole copy.
    static std::string Differences(const std::string& from, const std::string& to)
    {
        const CProgramResult rsync =
            RunProgram("/usr/bin/rsync", {"-a", "-c", "-H", "--dry-run", "-i", "--delete", from + "/", to + "/"});
        return rsync.nExitCode == 0 ? rsync.strOut : "rsync failed: " + rsync.strErr;
    }

    CTestSshServer m_server{true};
    CTempDir m_db;
    CTempDir m_files;
    std::string m_strFar; // the copy's folder there, as this machine sees it
    std::string m_strLocation;
};

} // namespace

// A profile whose item's copy lies on another machine is added, planned, backed up, verified and
// restored from there as one on a local drive is; the copy is the tree as rsync sees it.
TEST_F(CliRemoteTest, AnItemCopiedToAnotherMachineIsBackedUpVerifiedAndRestoredFromThere)
{
    MustRun({"new", "Docs"});
    MustRun({"add", "Docs", m_files.Path("docs"), m_strLocation});
    const std::string copy = m_strFar + "/docs";
    const CProgramResult plan = Cli({"backup", "Docs", "--dry-run"});
    EXPECT_EQ(plan.nExitCode, 0) << plan.strErr;
    EXPECT_NE(plan.strOut.find(m_strLocation + "/docs/notes.txt"), std::string::npos)
        << "each entry is named with its machine: " << plan.strOut;
    EXPECT_FALSE(FileExists(copy)) << "a plan makes nothing";

    const CProgramResult backup = Cli({"backup", "Docs"});
    ASSERT_EQ(backup.nExitCode, 0) << backup.strOut << backup.strErr;
    // SFTP carries no extended attributes: said in the summary, as the plan said it.
    for (const CProgramResult* said : {&plan, &backup}) {
        EXPECT_NE(said->strOut.find("; the extended attributes and ACLs of 1 entry not kept: the copy's drive cannot "
                                    "hold them"),
                  std::string::npos)
            << said->strOut;
    }
    EXPECT_EQ(Differences(m_files.Path("docs"), copy), "");
    m_files.CreateFile("docs/notes.txt", "edited", 1500000000);
    ::unlink(m_files.Path("docs/script").c_str());
    MustRun({"backup", "Docs"});
    EXPECT_EQ(Differences(m_files.Path("docs"), copy), "");
    const CProgramResult verify = Cli({"verify", "Docs"});
    EXPECT_EQ(verify.nExitCode, 0) << verify.strOut << verify.strErr;

    const std::string before = ListTree(m_files.Path("docs"));
    m_files.CreateFile("docs/many/0/0", "damaged", 1600000000);
    m_files.CreateFile("docs/stray", "not in the copy");
    const CProgramResult restore = Cli({"restore", "Docs", "--yes"});
    EXPECT_EQ(restore.nExitCode, 0) << restore.strOut << restore.strErr;
    EXPECT_EQ(ListTree(m_files.Path("docs")), before);
}

// The versions a backup keeps of a copy on another machine are kept there, listed from there, and
// brought back from there: into a folder given, and over the originals.
TEST_F(CliRemoteTest, TheVersionsOfACopyOnAnotherMachineAreListedAndBroughtBackAsTheyWere)
{
    // The times a folder's or a link's version gives back are the copy's, and SFTP carries whole seconds.
    const std::string docs = m_files.Path("docs");
    std::vector<std::string> folderlike = {docs};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(docs)) {
        if (entry.is_directory() || entry.is_symlink())
            folderlike.push_back(entry.path().string());
    }
    for (auto path = folderlike.rbegin(); path != folderlike.rend(); ++path) {
        const struct timeval whole[2] = {{1300000000, 0}, {1300000000, 0}};
        ::lutimes(path->c_str(), whole);
    }
    MustRun({"new", "Docs"});
    MustRun({"add", "Docs", m_files.Path("docs"), m_strLocation});
    MustRun({"backup", "Docs"});
    const std::string first = ListTree(m_files.Path("docs"));
    m_files.CreateFile("docs/notes.txt", "edited", 1500000000);
    ::unlink(m_files.Path("docs/script").c_str());
    MustRun({"backup", "Docs"});
    const std::string second = ListTree(m_files.Path("docs"));

    const CProgramResult listed = Cli({"versions", "Docs"});
    ASSERT_EQ(listed.nExitCode, 0) << listed.strErr;
    const std::string firstTime = listed.strOut.substr(0, listed.strOut.find("  "));
    // notes.txt with its second name, and script.
    EXPECT_NE(listed.strOut.find("  3 changed\n"), std::string::npos) << listed.strOut;
    const CProgramResult ofNotes = Cli({"versions", "Docs", m_files.Path("docs/notes.txt")});
    EXPECT_NE(ofNotes.strOut.find("  5 bytes\n"), std::string::npos) << ofNotes.strOut << ofNotes.strErr;

    const std::string elsewhere = m_files.CreateDir("elsewhere");
    const CProgramResult toFolder = Cli({"restore", "Docs", "--as-of", firstTime, "--to", elsewhere});
    ASSERT_EQ(toFolder.nExitCode, 0) << toFolder.strOut << toFolder.strErr;
    EXPECT_EQ(ListTree(elsewhere + "/docs"), first);
    EXPECT_EQ(ListTree(m_files.Path("docs")), second) << "a restore into a folder given left the originals alone";

    const CProgramResult over = Cli({"restore", "Docs", "--as-of", firstTime, "--yes"});
    ASSERT_EQ(over.nExitCode, 0) << over.strOut << over.strErr;
    EXPECT_EQ(ListTree(m_files.Path("docs")), first);
    std::string kept; // the folder of the versions the second backup kept
    for (const auto& entry : std::filesystem::directory_iterator(m_strFar + "/.zephyrcask/docs/versions")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".as-of-")) << entry.path() << " left behind";
        if (entry.is_directory())
            kept = entry.path().filename().string();
    }

    // verify --versions reads them there too, and names a damaged one with its machine.
    MustRun({"backup", "Docs"});
    const CProgramResult whole = Cli({"verify", "Docs", "--versions"});
    EXPECT_EQ(whole.nExitCode, 0) << whole.strOut << whole.strErr;
    EXPECT_NE(whole.strOut.find("The versions are whole.\n"), std::string::npos) << whole.strOut;
    ASSERT_EQ(::unlink((m_strFar + "/.zephyrcask/docs/versions/" + kept + "/docs/script").c_str()), 0);
    const CProgramResult damaged = Cli({"verify", "Docs", "--versions"});
    EXPECT_EQ(damaged.nExitCode, 1) << damaged.strOut << damaged.strErr;
    EXPECT_NE(damaged.strOut.find("missing  " + m_strLocation + "/.zephyrcask/docs/versions/" + kept + "/docs/script"),
              std::string::npos)
        << damaged.strOut;
}

namespace {

// The bytes of the file numbered file as the source held it in generation gen: each generation another
// size and other bytes, so that a file torn between two is none of them.
std::string Generation(int gen, int file)
{
    return std::to_string(gen) + ":" + std::string(150000 + file * 1000 + gen * 7, static_cast<char>('a' + gen % 26));
}

// Whether the copy's file numbered file holds one generation whole.
bool IsWhole(const std::string& bytes, int file)
{
    const std::string::size_type colon = bytes.find(':');
    return colon != std::string::npos && colon < 4 && bytes == Generation(std::stoi(bytes.substr(0, colon)), file);
}

// Whether a version of the file numbered file, set aside by a backup into the copy's folder far, is there
// whole.
bool IsAmongTheVersions(const std::string& far, int file)
{
    const std::string name = "/work/" + std::to_string(file);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(far + "/.zephyrcask")) {
        const std::string path = entry.path().string();
        if (path.ends_with(name) && entry.is_regular_file() && IsWhole(ReadWholeFile(path), file))
            return true;
    }
    return false;
}

} // namespace

// A connection cut at twenty moments of backups over an older copy, each with new bytes in every file,
// never leaves a torn or partial file under a file's own name; the run connects again and finishes.
TEST_F(CliRemoteTest, ACutConnectionNeverLeavesATornFileUnderItsNameAndTheRunConnectsAgainToFinish)
{
    constexpr int kFiles = 40;
    const auto writeGeneration = [this](int gen) {
        for (int file = 0; file < kFiles; ++file)
            m_files.CreateFile("work/" + std::to_string(file), Generation(gen, file));
    };
    writeGeneration(0);
    MustRun({"new", "Work"});
    MustRun({"add", "Work", m_files.Path("work"), m_strLocation});
    MustRun({"backup", "Work"});
    const std::string copy = m_strFar + "/work";
    std::mt19937 random(20261213);
    for (int cut = 1; cut <= 20; ++cut) {
        writeGeneration(cut);
        CProgramResult cutRun;
        std::thread run([this, &cutRun] { cutRun = Cli({"backup", "Work"}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 400)(random)));
        m_server.CutSessions();
        run.join();
        // The run connects again after a pause and finishes the item.
        EXPECT_EQ(cutRun.nExitCode, 0) << "cut " << cut << ": " << cutRun.strOut << cutRun.strErr;
        for (int file = 0; file < kFiles; ++file) {
            const std::string path = copy + "/" + std::to_string(file);
            // A cut between setting the old file aside and putting the new one in its place leaves the
            // place empty, the old file whole among the versions, for the next run to fill.
            if (!FileExists(path)) {
                EXPECT_TRUE(IsAmongTheVersions(m_strFar, file)) << "cut " << cut << ": file " << file << " is lost";
                continue;
            }
            ASSERT_TRUE(IsWhole(ReadWholeFile(path), file)) << "cut " << cut << ": file " << file << " is torn";
        }
    }
    const CProgramResult last = Cli({"backup", "Work"});
    EXPECT_EQ(last.nExitCode, 0) << last.strOut << last.strErr;
    EXPECT_EQ(Differences(m_files.Path("work"), copy), "");
}

// What stops a run on the other machine (its drive full, its folder refusing changes, the machine not
// answering) fails the item with the cause in words, leaves no file of the run under a name of its own
// there, and leaves the originals as they were.
TEST_F(CliRemoteTest, ARunThatTheOtherMachineStopsSaysWhyAndLeavesNothingHalfDone)
{
    CSmallDrive drive(512 * 1024);
    if (!drive.Problem().empty())
        GTEST_SKIP() << drive.Problem();
    const std::string full = m_server.Root() + "/full";
    ::mkdir(full.c_str(), 0755);
    ASSERT_EQ(RunProgram("/usr/bin/mount", {"--bind", drive.Path(), full}).nExitCode, 0);
    const std::string locked = m_server.Root() + "/locked";
    ::mkdir(locked.c_str(), 0755);
    // Root passes every permission check, so the folder is made immutable instead.
    const bool canLock = RunProgram("/usr/bin/chattr", {"+i", locked}).nExitCode == 0;
    const std::string before = ListTree(m_files.Path("docs"));
    // The same machine by its name, found at a port where nothing listens any more.
    const std::string config = m_files.CreateFile(
        "dead_ssh_config", ReadWholeFile(m_server.SshCommand().substr(std::string("ssh -F ").size())));
    const std::string deadServer = "ssh -F " + config + " -p " + std::to_string(FreeLocalPort());
    const struct
    {
        const char* szCase;
        std::string strLocation;
        std::string strFolderThere; // as this machine sees it, to look for what the run left
        const char* szSaid;
        std::string strSsh; // how the run starts ssh: the server's own configuration unless given
    } cases[] = {
        {"a full drive", std::string(CTestSshServer::kHost) + ":/full", full, "Disk full while accessing zc-test:/full/docs", {}},
        {"a folder refusing changes", std::string(CTestSshServer::kHost) + ":/locked", locked,
         "Access to zc-test:/locked/docs was denied", {}},
        {"a machine not answering", m_strLocation, m_strFar,
         "Cannot connect to zc-test: ssh: connect to host 127.0.0.1 port", deadServer},
    };
    int index = 0;
    for (const auto& tried : cases) {
        if (&tried == &cases[1] && !canLock)
            continue;
        const std::string profile = "Fault" + std::to_string(index++);
        MustRun({"new", profile});
        MustRun({"add", profile, m_files.Path("docs"), tried.strLocation});
        const CProgramResult run = Cli({"backup", profile}, tried.strSsh);
        EXPECT_NE(run.nExitCode, 0) << tried.szCase << ": " << run.strOut;
        EXPECT_NE((run.strOut + run.strErr).find(tried.szSaid), std::string::npos)
            << tried.szCase << ": " << run.strOut << run.strErr;
        EXPECT_FALSE(FileExists(tried.strFolderThere + "/docs/deep/deeper/large")) << tried.szCase;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tried.strFolderThere))
            EXPECT_EQ(entry.path().filename().string().find(".zc-tmp-"), std::string::npos)
                << tried.szCase << ": " << entry.path() << " left behind";
        EXPECT_EQ(ListTree(m_files.Path("docs")), before) << tried.szCase;
    }
    RunProgram("/usr/bin/chattr", {"-i", locked});
    RunProgram("/usr/bin/umount", {full});
}

// The route to object storage and cloud drives: rclone serving a folder over SFTP. A profile backs up to
// it and restores from it; what rclone's folder cannot hold (modes, exact times) comes back through the
// records beside the copy.
TEST(CliRcloneTest, AnItemBackedUpThroughRcloneServeSftpComesBackAsItWas)
{
    const CTestRcloneServer server;
    if (!server.Problem().empty())
        GTEST_SKIP() << server.Problem();
    const CTempDir db;
    const CTempDir files;
    files.CreateFile("docs/notes.txt", "notes", 1000000000);
    files.CreateFile("docs/deep/report", std::string(2 << 20, 'r'), 1100000000);
    ::chmod(files.Path("docs/notes.txt").c_str(), 0640);
    const auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--database", db.Path()});
        return RunProgram(ZC_CLI_PATH, args,
                          {{"ZEPHYRCASK_SSH", server.SshCommand()},
                           {"XDG_CONFIG_HOME", files.Path("config")},
                           {"XDG_DATA_HOME", files.Path("data")}});
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"new", "Docs"}, {"add", "Docs", files.Path("docs"), std::string(CTestRcloneServer::kHost) + ":/"},
          {"backup", "Docs"}}) {
        const CProgramResult result = cli(args);
        ASSERT_EQ(result.nExitCode, 0) << args[0] << ": " << result.strOut << result.strErr;
    }
    EXPECT_EQ(ReadWholeFile(server.Served() + "/docs/notes.txt"), "notes");
    const std::string before = ListTree(files.Path("docs"));
    files.CreateFile("docs/notes.txt", "damaged", 1200000000);
    ::unlink(files.Path("docs/deep/report").c_str());
    const CProgramResult restore = cli({"restore", "Docs", "--yes"});
    EXPECT_EQ(restore.nExitCode, 0) << restore.strOut << restore.strErr;
    EXPECT_EQ(ListTree(files.Path("docs")), before);
    const CProgramResult verify = cli({"verify", "Docs"});
    EXPECT_EQ(verify.nExitCode, 0) << verify.strOut << verify.strErr;
}
