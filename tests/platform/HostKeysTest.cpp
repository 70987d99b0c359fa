#include <fstream>
#include <gtest/gtest.h>

#include "platform/HostKeys.h"
#include "support/CScopedEnv.h"
#include "support/CTempDir.h"
#include "support/CTestSshServer.h"
#include "support/RunProgram.h"

namespace {

// A machine of the test's own, reached by the name ssh's configuration gives it, with the known_hosts
// file that configuration names.
class HostKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.Problem().empty())
            GTEST_SKIP() << m_server.Problem();
        m_ssh.emplace("ZEPHYRCASK_SSH", m_server.SshCommand());
        std::string error;
        const std::optional<CResolvedHost> host = ResolveHost({CTestSshServer::kHost, 0, "", true}, &error);
        ASSERT_TRUE(host.has_value()) << error;
        m_host = *host;
        ASSERT_FALSE(m_host.userKnownHostsFiles.empty());
        m_strKnownHosts = m_host.userKnownHostsFiles.front();
    }

    CHostKeyCheck Check() const
    {
        std::string error;
        const std::optional<CHostKeyCheck> check = CheckHostKey(m_host, &error);
        EXPECT_TRUE(check.has_value()) << error;
        return check.value_or(CHostKeyCheck{});
    }
    // The SHA256 fingerprint ssh-keygen gives the first key of a known_hosts text.
    static std::string FingerprintOf(const std::string& knownHosts)
    {
        CTempDir dir;
        dir.CreateFile("keys", knownHosts);
        const CProgramResult printed = RunProgram("/usr/bin/ssh-keygen", {"-l", "-f", dir.Path("keys")});
        const std::string::size_type start = printed.strOut.find("SHA256:");
        return start == std::string::npos ? printed.strOut : printed.strOut.substr(start, printed.strOut.find(' ', start) - start);
    }
    void WriteKnownHosts(const std::string& text) const { std::ofstream(m_strKnownHosts, std::ios::trunc) << text; }
    bool Connects() const { return m_server.Connect()->Error() == 0; }

    CTestSshServer m_server;
    std::optional<CScopedEnv> m_ssh;
    CResolvedHost m_host;
    std::string m_strKnownHosts;
};

} // namespace

// ssh's configuration decides where the machine is and where its keys are filed; a key filed there is
// known, none filed is unknown with the key's own fingerprint, and accepting it files it so that ssh
// itself connects (hashed, when the configuration hashes known hosts).
TEST_F(HostKeysTest, AnUnknownKeyShowsItsFingerprintAndOnceAcceptedSshItselfConnects)
{
    EXPECT_EQ(m_host.strHostName, "127.0.0.1");
    EXPECT_EQ(m_host.nPort, m_server.Port());
    EXPECT_EQ(m_host.KnownHostsName(), "[127.0.0.1]:" + std::to_string(m_server.Port()));
    const std::string filed = ReadWholeFile(m_strKnownHosts);
    EXPECT_EQ(Check().state, EHostKey::Known);

    for (const bool hashed : {false, true}) {
        SCOPED_TRACE(hashed ? "hashed" : "as it is");
        m_host.bHashKnownHosts = hashed;
        WriteKnownHosts("# no key filed yet, and a last line never ended");
        ASSERT_FALSE(Connects()) << "ssh refuses a machine whose key is not filed";
        const CHostKeyCheck unknown = Check();
        EXPECT_EQ(unknown.state, EHostKey::Unknown);
        EXPECT_EQ(unknown.strType, "ED25519");
        EXPECT_EQ(unknown.strFingerprint, FingerprintOf(filed));
        std::string error;
        ASSERT_EQ(AcceptHostKey(m_host, unknown, &error), 0) << error;
        const std::string written = ReadWholeFile(m_strKnownHosts);
        EXPECT_EQ(written.rfind("# no key filed yet, and a last line never ended\n", 0), 0U) << written;
        EXPECT_EQ(written.find("[127.0.0.1]") == std::string::npos, hashed) << written;
        EXPECT_EQ(Check().state, EHostKey::Known);
        EXPECT_TRUE(Connects());
    }
}

// Another key filed under the machine's name is a changed key, as is the machine's own key filed as
// revoked: neither is ever asked about, and ssh refuses both too.
TEST_F(HostKeysTest, AChangedOrRevokedKeyIsChangedAndSshRefusesIt)
{
    const std::string filed = ReadWholeFile(m_strKnownHosts);
    CTempDir other;
    ASSERT_EQ(RunProgram("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", other.Path("key")}).nExitCode, 0);
    const std::string name = m_host.KnownHostsName();
    const std::string otherKey = ReadWholeFile(other.Path("key.pub"));
    for (const std::string& knownHosts : {name + " " + otherKey, "@revoked " + filed + filed}) {
        SCOPED_TRACE(knownHosts);
        WriteKnownHosts(knownHosts);
        EXPECT_EQ(Check().state, EHostKey::Changed);
        EXPECT_FALSE(Connects());
    }
}

// A port where nothing answers says so within seconds, rather than hanging.
TEST_F(HostKeysTest, AMachineThatDoesNotAnswerIsSaidToWithinSeconds)
{
    m_host.nPort = FreeLocalPort();
    std::string error;
    EXPECT_EQ(CheckHostKey(m_host, &error), std::nullopt);
    EXPECT_EQ(error, "127.0.0.1 port " + std::to_string(m_host.nPort) + " did not answer with a host key within 5 seconds");
}
