#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "support/CTempDir.h"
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

    CProgramResult Cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--database", m_db.Path()});
        return RunProgram(ZC_CLI_PATH, args,
                          {{"ZEPHYRCASK_SSH", m_server.SshCommand()},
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
    EXPECT_NE(plan.strOut.find("create"), std::string::npos) << plan.strOut;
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
