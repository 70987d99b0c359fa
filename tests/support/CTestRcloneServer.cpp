/*
 * Runs rclone serve sftp on a loopback port as a child process for a test, and writes the client
 * files that reach it. The constructor makes the served folder and two ed25519 keys, then tries up
 * to five free ports: Start spawns rclone, WaitUntilListening polls until a connect succeeds, and
 * only then are known_hosts and ssh_config written with that port. m_pid above 0 marks a live
 * server, and the destructor ends only such a one; a failure leaves its reason in m_strProblem.
 */
#include "support/CTestRcloneServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/CTestSshServer.h"
#include "support/RunProgram.h"

namespace {

constexpr const char* kRclone = "/usr/bin/rclone";

bool Accepts(int port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return accepted;
}

} // namespace

CTestRcloneServer::CTestRcloneServer()
{
    if (::access(kRclone, X_OK) != 0) {
        m_strProblem = "rclone is not installed (scripts/install-deps.sh installs it)";
        return;
    }
    m_dir.CreateDir("served");
    for (const char* key : {"host_key", "user_key"}) {
        // -N "" makes keys without a passphrase, so ssh never asks; -f writes the private key at
        // the path and the public one beside it with .pub.
        if (RunProgram("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C", key, "-f", m_dir.Path(key)}).nExitCode != 0) {
            m_strProblem = "ssh-keygen failed";
            return;
        }
    }
    // A port found free may be taken before rclone binds it: rclone then ends, and another is tried.
    for (int attempt = 0; attempt < 5 && m_pid <= 0; ++attempt) {
        const int port = FreeLocalPort();
        // A Start that fails leaves m_pid at or below 0 as well, so either way the loop moves on
        // to a new port.
        if (Start(port) && !WaitUntilListening(port))
            m_pid = -1;
        if (m_pid > 0) {
            std::ofstream(m_dir.Path("known_hosts"))
                << "[127.0.0.1]:" << port << " " << ReadWholeFile(m_dir.Path("host_key.pub"));
            std::ofstream(m_dir.Path("ssh_config"))
                << "Host " << kHost << "\n    HostName 127.0.0.1\n    Port " << port << "\n    User zc\n    IdentityFile "
                << m_dir.Path("user_key") << "\n    IdentitiesOnly yes\n    UserKnownHostsFile " << m_dir.Path("known_hosts")
                << "\n    StrictHostKeyChecking yes\n    LogLevel ERROR\n";
        }
    }
    // After five failed attempts, the log rclone left in rclone.log gives the reason.
    if (m_pid <= 0 && m_strProblem.empty())
        m_strProblem = "rclone serve sftp did not start: " + ReadWholeFile(m_dir.Path("rclone.log"));
}

CTestRcloneServer::~CTestRcloneServer()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

bool CTestRcloneServer::Start(int port)
{
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // --config /dev/null keeps remotes from any rclone configuration of the user's out of the
    // test.
    m_pid = StartProgram(kRclone,
                         {"serve", "sftp", Served(), "--addr", address, "--key", m_dir.Path("host_key"),
                          "--authorized-keys", m_dir.Path("user_key.pub"), "--config", "/dev/null"},
                         {}, "/dev/null", m_dir.Path("rclone.log"));
    return m_pid > 0;
}

bool CTestRcloneServer::WaitUntilListening(int port)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(port)) {
        // Gives up when rclone has already ended, as when the port was taken, or after ten seconds
        // of silence; the caller then sets m_pid to -1 and tries another port.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid || std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
