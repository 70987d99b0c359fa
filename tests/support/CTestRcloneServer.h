#pragma once

#include <string>
#include <sys/types.h>

#include "support/CTempDir.h"

// rclone serving a folder of the test's over SFTP (rclone serve sftp) on a free port of 127.0.0.1, the
// way a person reaches object storage or a cloud drive through rclone: a host key and a user key made for
// it, and an ssh configuration that reaches it as host kHost. Runs until destroyed. Where it cannot run
// (rclone not installed), Problem() says why, for the test to skip.
class CTestRcloneServer
{
public:
    static constexpr const char* kHost = "zc-rclone";

    CTestRcloneServer();
    ~CTestRcloneServer();
    CTestRcloneServer(const CTestRcloneServer&) = delete;
    CTestRcloneServer& operator=(const CTestRcloneServer&) = delete;

    const std::string& Problem() const { return m_strProblem; }
    // The folder served: "/" over the connection.
    std::string Served() const { return m_dir.Path("served"); }
    // What ZEPHYRCASK_SSH holds for ssh to reach it: "ssh -F <config>".
    std::string SshCommand() const { return "ssh -F " + m_dir.Path("ssh_config"); }

private:
    bool Start(int port);
    bool WaitUntilListening(int port);

    CTempDir m_dir;
    std::string m_strProblem;
    pid_t m_pid = -1;
};
