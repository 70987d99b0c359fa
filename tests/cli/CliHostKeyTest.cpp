/*
 * Drives the command-line program against a local test ssh server to check how it treats that
 * server's host key. Each test reads the path of the known_hosts file from the same ssh
 * configuration the program is given. It then rewrites that file to put the machine in a chosen
 * state, either unknown or with its key revoked, and runs the program. Finally it checks the
 * program's words and that the file still holds exactly what the test wrote. A test is skipped
 * when the server reports a problem on start.
 */
#include <fstream>
#include <gtest/gtest.h>

#include "platform/SshSetUp.h"
#include "support/CScopedEnv.h"
#include "support/CTempDir.h"
#include "support/CTestSshServer.h"
#include "support/RunProgram.h"

namespace {

// The known_hosts file ssh files the test machine's keys in, as its configuration names it.
std::string KnownHostsOf(const CTestSshServer& server)
{
    // ZEPHYRCASK_SSH holds the server's ssh command only for this scope, so the host resolves
    // through the same configuration the program under test is handed.
    const CScopedEnv ssh("ZEPHYRCASK_SSH", server.SshCommand());
    std::string error;
    const std::optional<CResolvedHost> host = ResolveHost({CTestSshServer::kHost, 0, "", true}, &error);
    // Only the first known_hosts file named is used; when nothing resolves, the resolve error's
    // text is returned in place of a path.
    return host && !host->userKnownHostsFiles.empty() ? host->userKnownHostsFiles.front() : error;
}

} // namespace

// accept-host-key files an unknown machine's key only when the machine still offers the fingerprint
// given; once filed it is known; a changed key is refused with the warning and never filed.
TEST(CliHostKeyTest, AnUnknownKeyIsFiledOnlyForItsFingerprintAndAChangedOneNever)
{
    const CTestSshServer server;
    if (!server.Problem().empty())
        GTEST_SKIP() << server.Problem();
    const CTempDir db;
    const auto cli = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--database", db.Path(), "accept-host-key"};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(ZC_CLI_PATH, all, {{"ZEPHYRCASK_SSH", server.SshCommand()}});
    };
    const std::string knownHosts = KnownHostsOf(server);
    // filed keeps the server's key line as ssh first wrote it; later steps rebuild known_hosts
    // from it.
    const std::string filed = ReadWholeFile(knownHosts);
    // ssh files and names a machine on a non-default port as [host]:port, the form the program's
    // messages are expected to use.
    const std::string name = "[127.0.0.1]:" + std::to_string(server.Port());
    const std::string location = std::string(CTestSshServer::kHost) + ":/srv";
    const CProgramResult printed = RunProgram("/usr/bin/ssh-keygen", {"-l", "-f", knownHosts});
    // ssh-keygen -l prints SHA256: followed by 43 base64 letters, so 7 + 43 = 50 characters are
    // taken; the output must contain SHA256:, or find gives npos and substr throws.
    const std::string fingerprint = printed.strOut.substr(printed.strOut.find("SHA256:"), 50);

    // An empty known_hosts makes the machine unknown, the only state in which accept-host-key may
    // file a key.
    std::ofstream(knownHosts, std::ios::trunc) << "";
    // A fingerprint the machine does not offer must be refused with exit code 7, and known_hosts
    // must stay empty.
    const CProgramResult wrong = cli({location, "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"});
    EXPECT_EQ(wrong.nExitCode, 7);
    EXPECT_EQ(wrong.strErr, "zephyrcask-cli: " + name + " offers the ED25519 key with the fingerprint " + fingerprint +
                                ", not SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA; nothing was added.\n");
    EXPECT_EQ(ReadWholeFile(knownHosts), "");

    // With the fingerprint the machine really offers, the key is filed; the identical second call
    // then finds it known rather than filing it twice.
    const CProgramResult accepted = cli({location, fingerprint});
    EXPECT_EQ(accepted.nExitCode, 0) << accepted.strErr;
    EXPECT_EQ(accepted.strOut, "Added the ED25519 key " + fingerprint + " of " + name + " to " + knownHosts + ".\n");
    const CProgramResult again = cli({location, fingerprint});
    EXPECT_EQ(again.strOut, "The host key of " + name + " is known already.\n");

    // Prefixing the filed line with OpenSSH's @revoked marker makes the key the machine offers one
    // ssh refuses; the program must call it changed and leave the file byte for byte as written.
    std::ofstream(knownHosts, std::ios::trunc) << "@revoked " << filed;
    const CProgramResult changed = cli({location, fingerprint});
    EXPECT_EQ(changed.nExitCode, 7);
    // rfind with start 0 can only match at position 0, so this is a starts-with test.
    EXPECT_EQ(changed.strErr.rfind("zephyrcask-cli: WARNING: THE HOST KEY OF " + name + " HAS CHANGED. Its ED25519 key now has the fingerprint " + fingerprint, 0), 0U)
        << changed.strErr;
    EXPECT_EQ(ReadWholeFile(knownHosts), "@revoked " + filed);

    // A location with the sftp scheme but no folder after the host gets its own exit code, 2
    // rather than 7.
    const CProgramResult bad = cli({"sftp://" + std::string(CTestSshServer::kHost), fingerprint});
    EXPECT_EQ(bad.nExitCode, 2);
    EXPECT_EQ(bad.strErr, "zephyrcask-cli: \"sftp://zc-test\" is no location on another machine: it names no folder "
                          "after the machine: write sftp://host/folder.\n");
}

// A backup to a machine whose key is not known is refused with the fingerprint and the command that
// accepts it, even where the person's ssh configuration would take a new key silently; a changed key is
// refused with the warning. Neither is ever filed by the run.
TEST(CliHostKeyTest, ARunToAMachineWhoseKeyIsNotTheKnownOneIsRefusedWithWhatToDo)
{
    const CTestSshServer server;
    if (!server.Problem().empty())
        GTEST_SKIP() << server.Problem();
    const CTempDir dir;
    // SshCommand is taken to be "ssh -F <config>"; dropping that 7-character prefix leaves the
    // config file's path.
    const std::string config = server.SshCommand().substr(std::string("ssh -F ").size());
    std::string acceptingNew = ReadWholeFile(config);
    // The 25 characters replaced are exactly "StrictHostKeyChecking yes" (21 + 4), giving a copy
    // of the config in which ssh itself would take a new key silently.
    acceptingNew.replace(acceptingNew.find("StrictHostKeyChecking yes"), 25, "StrictHostKeyChecking accept-new");
    const std::string acceptingConfig = dir.CreateFile("accepting_config", acceptingNew);
    const auto cli = [&](const std::vector<std::string>& args, const std::string& ssh) {
        std::vector<std::string> all = {"--database", dir.Path("db")};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(ZC_CLI_PATH, all, {{"ZEPHYRCASK_SSH", ssh}, {"XDG_CONFIG_HOME", dir.Path("config")}});
    };
    dir.CreateFile("docs/notes.txt", "notes");
    dir.CreateDir("far");
    dir.CreateDir("db");
    // The profile gets one item whose destination is a folder reached through the test machine;
    // this setup must succeed before any key state is tried.
    ASSERT_EQ(cli({"new", "Docs"}, server.SshCommand()).nExitCode, 0);
    const CProgramResult added =
        cli({"add", "Docs", dir.Path("docs"), std::string(CTestSshServer::kHost) + ":" + dir.Path("far")},
            server.SshCommand());
    ASSERT_EQ(added.nExitCode, 0) << added.strErr;

    const std::string knownHosts = KnownHostsOf(server);
    const std::string filed = ReadWholeFile(knownHosts);
    const std::string name = "[127.0.0.1]:" + std::to_string(server.Port());
    // Each case names itself, gives the known_hosts content to write, the ssh command to run with
    // and a piece of text the run must print.
    const struct
    {
        const char* szCase;
        std::string strKnownHosts;
        std::string strSsh;
        std::string strSaid;
    } cases[] = {
        {"unknown", "", server.SshCommand(),
         "The host key of " + name + " is not known yet. Its ED25519 key has the fingerprint SHA256:"},
        {"unknown, the configuration accepting new keys", "", "ssh -F " + acceptingConfig,
         "If that is the key of your machine, accept it with: zephyrcask-cli accept-host-key "},
        {"changed", "@revoked " + filed, server.SshCommand(), "WARNING: THE HOST KEY OF " + name + " HAS CHANGED."},
    };
    // Every case starts by overwriting known_hosts, so no case depends on what an earlier one
    // left.
    for (const auto& tried : cases) {
        std::ofstream(knownHosts, std::ios::trunc) << tried.strKnownHosts;
        const CProgramResult run = cli({"backup", "Docs"}, tried.strSsh);
        EXPECT_NE(run.nExitCode, 0) << tried.szCase;
        // The expected text may be on either stream, so both are searched together.
        EXPECT_NE((run.strOut + run.strErr).find(tried.strSaid), std::string::npos)
            << tried.szCase << ": " << run.strOut << run.strErr;
        // Whatever ssh's own setting, the refused run must leave known_hosts as the case wrote it
        // and copy nothing to the remote folder.
        EXPECT_EQ(ReadWholeFile(knownHosts), tried.strKnownHosts) << tried.szCase;
        EXPECT_FALSE(FileExists(dir.Path("far/docs/notes.txt"))) << tried.szCase;
    }
}
