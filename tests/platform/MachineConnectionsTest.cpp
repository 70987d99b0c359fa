#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/MachineConnections.h"
#include "support/CScopedEnv.h"
#include "support/CTempDir.h"
#include "support/CTestSshServer.h"
#include "support/RunProgram.h"

namespace {

// The test's sshd, whose sessions see a folder of the test's as their root, reached as "zc-test".
class MachineConnectionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.Problem().empty())
            GTEST_SKIP() << m_server.Problem();
        m_ssh.emplace("ZEPHYRCASK_SSH", m_server.SshCommand());
    }
    // The folder's entries as the connections read them, each "name/" for a folder.
    std::vector<std::string> Read(CMachineConnections& connections, const std::string& location, std::string* problem)
    {
        std::string error;
        const std::optional<CRemoteLocation> parsed = ParseRemoteLocation(location, &error);
        EXPECT_TRUE(parsed) << error;
        std::vector<std::string> names;
        *problem = connections.ReadFolder(*parsed, [&](std::vector<CFolderEntry>&& batch) {
            for (const CFolderEntry& entry : batch)
                names.push_back(entry.strName + (entry.bFolder ? "/" : ""));
        });
        std::sort(names.begin(), names.end());
        return names;
    }

    CTestSshServer m_server{true};
    std::optional<CScopedEnv> m_ssh;
};

} // namespace

// A folder's entries come in batches, a link to a folder counted as one; one too large for a batch comes in
// several; a folder that is not there says so.
TEST_F(MachineConnectionsTest, AFoldersEntriesComeInBatchesWithTheFoldersMarked)
{
    const std::string root = m_server.Root();
    std::filesystem::create_directories(root + "/srv/docs");
    std::filesystem::create_directories(root + "/srv/many");
    for (int i = 0; i < 150; ++i)
        std::filesystem::create_directories(root + "/srv/many/" + std::to_string(i));
    RunProgram("/usr/bin/touch", {root + "/srv/notes.txt"});
    std::filesystem::create_directory_symlink("docs", root + "/srv/to docs");
    std::filesystem::create_symlink("gone", root + "/srv/broken");

    CMachineConnections connections;
    std::string problem;
    EXPECT_EQ(Read(connections, "zc-test:/srv", &problem),
              (std::vector<std::string>{"broken", "docs/", "many/", "notes.txt", "to docs/"}));
    EXPECT_EQ(problem, "");
    int batches = 0;
    std::string error;
    const std::string manyProblem = connections.ReadFolder(*ParseRemoteLocation("zc-test:/srv/many", &error),
                                                           [&](std::vector<CFolderEntry>&&) { ++batches; });
    EXPECT_EQ(manyProblem, "");
    EXPECT_GE(batches, 2) << "150 entries are handed before the last is read";
    EXPECT_EQ(Read(connections, "zc-test:/srv/nothing", &problem), std::vector<std::string>{});
    EXPECT_EQ(problem, "Cannot read zc-test:/srv/nothing: No such file or directory.");
}

// The window's connections let ssh ask for what a key needs (its passphrase, here) through SSH_ASKPASS,
// and hand it what ssh's prompt said; without an answer they fail with ssh's own words.
TEST_F(MachineConnectionsTest, AKeysPassphraseIsAskedForThroughAskPass)
{
    // The test's key, locked with a passphrase where its configuration names it.
    const std::string config = m_server.SshCommand().substr(std::string("ssh -F ").size());
    const std::string key = config.substr(0, config.rfind('/')) + "/user_key";
    ASSERT_EQ(RunProgram("/usr/bin/ssh-keygen", {"-q", "-p", "-P", "", "-N", "open sesame", "-f", key}).nExitCode, 0);
    std::filesystem::create_directories(m_server.Root() + "/srv/docs");

    const CTempDir asker;
    const struct
    {
        const char* answer;
        const char* problem;
    } cases[] = {
        {"open sesame", ""},
        {"wrong", "Cannot connect to zc-test: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        asker.CreateFile("askpass", std::string("#!/bin/sh\nprintf '%s' \"$1\" > ") + asker.Path("prompt") +
                                        "\necho '" + c.answer + "'\n");
        ::chmod(asker.Path("askpass").c_str(), 0755);
        const CScopedEnv askpass("SSH_ASKPASS", asker.Path("askpass"));
        const CScopedEnv force("SSH_ASKPASS_REQUIRE", "force");
        CMachineConnections connections;
        std::string problem;
        const std::vector<std::string> names = Read(connections, "zc-test:/srv", &problem);
        EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem);
        EXPECT_EQ(names.empty(), *c.problem != '\0');
        EXPECT_NE(ReadWholeFile(asker.Path("prompt")).find("passphrase for key"), std::string::npos);
    }
}
