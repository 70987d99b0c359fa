#pragma once

#include <condition_variable>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "platform/SshSetUp.h"
#include "platform/ThreadSafety.h"

// The command that starts the SFTP subsystem on target: OpenSSH's own client (SshProgram), so that the
// person's ~/.ssh/config, keys, agent and known hosts are followed exactly. options go before the target
// ("-o", "ControlMaster=yes", ...).
std::vector<std::string> SshArguments(const CSshTarget& target, const std::vector<std::string>& options = {});

// OpenSSH's client running as a child: its input and output are one socket of ours, what it says on
// stderr is kept for the error a failed connection shows. Ends the child when destroyed.
class CSshProcess
{
public:
    explicit CSshProcess(const std::vector<std::string>& arguments);
    ~CSshProcess();
    CSshProcess(const CSshProcess&) = delete;
    CSshProcess& operator=(const CSshProcess&) = delete;

    // The socket to the child's stdin and stdout; -1 when it could not be started (StartError() says why).
    int Socket() const { return m_socket; }
    int StartError() const { return m_nStartError; }
    // The last lines the child wrote on stderr, once it has closed it (or after a short wait): why ssh
    // gave up, as "Host key verification failed." or "Permission denied (publickey).".
    std::string LastWords() EXCLUDES(m_mutex);
    // Stops talking to the child: it sees the end of its input, and our reads see the end of its output.
    void Hangup();

private:
    void DrainStderr(int fd) EXCLUDES(m_mutex);

    int m_socket = -1;
    int m_nStartError = 0;
    pid_t m_pid = -1;
    std::thread m_stderrReader;
    CMutex m_mutex;
    std::condition_variable m_stderrClosed;
    std::string m_strStderr GUARDED_BY(m_mutex);
    bool m_bStderrClosed GUARDED_BY(m_mutex) = false;
};
