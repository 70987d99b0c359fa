#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/SftpSessions.h"
#include "support/CTempDir.h"

// An OpenSSH server of the test's own (Debian's /usr/sbin/sshd) on a free port of 127.0.0.1, with a host
// key and a user key made for it, and a client configuration that reaches it as host kHost with nothing
// asked: the current user, the test's key, the test's known host. Runs until destroyed. Where it cannot
// run (no sshd installed), Problem() says why, for the test to skip.
class CTestSshServer
{
public:
    static constexpr const char* kHost = "zc-test";

    // With ownRoot, every session sees a fresh folder of its own as the machine's "/" (sshd's
    // ChrootDirectory; as root only): a path there is reached only over the connection, so a call that
    // wrongly goes to the local drive finds nothing.
    explicit CTestSshServer(bool ownRoot = false);
    ~CTestSshServer();
    CTestSshServer(const CTestSshServer&) = delete;
    CTestSshServer& operator=(const CTestSshServer&) = delete;

    const std::string& Problem() const { return m_strProblem; }
    // The local folder the sessions see as "/": with an own root, that folder; else "" (the machine's own).
    const std::string& Root() const { return m_strRoot; }
    int Port() const { return m_nPort; }
    // What ZEPHYRCASK_SSH holds for ssh to read the test's client configuration: "ssh -F <config>".
    std::string SshCommand() const { return "ssh -F " + m_dir.Path("ssh_config"); }
    // A connection to it made as the program makes one, ssh reading the test's configuration. The target
    // may change the port or the user; sshOptions are added to ssh's command line.
    std::unique_ptr<CSftpSessions> Connect() const { return Connect(Target(), ""); }
    std::unique_ptr<CSftpSessions> Connect(const CSshTarget& target, const std::string& sshOptions) const;
    // The server as the person names it: the host of the test's configuration.
    static CSshTarget Target();
    // Kills the server's processes of every open session, as a network failure cuts a connection; the
    // server itself keeps listening.
    void CutSessions() const;
    // How many SFTP sessions the server serves now, over all connections.
    std::size_t SftpSessions() const;

private:
    bool MakeRoot();
    bool MakeKeys();
    void WriteConfigs() const;
    bool Start();
    void WaitUntilListening();

    CTempDir m_dir;
    std::string m_strProblem;
    std::string m_strRoot;
    int m_nPort = 0;
    pid_t m_pid = -1;
};

// A port of 127.0.0.1 where nothing listens (one just free).
int FreeLocalPort();
