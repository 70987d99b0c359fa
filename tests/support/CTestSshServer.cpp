/*
 * Runs a private OpenSSH sshd for a test on a loopback port, optionally giving sessions a chrooted
 * root under /run, and lets a test connect to it as the program would. The constructor checks both
 * programs, makes the root and the keys, then for up to five free ports writes the server and
 * client configurations and starts sshd in the foreground, waiting for its pid file. m_pid above 0
 * marks a running server; the destructor kills the session processes found under it in /proc, then
 * sshd, then removes the root. CutSessions and SftpSessions read the same process tree.
 */
#include "support/CTestSshServer.h"

#include <filesystem>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/CScopedEnv.h"
#include "support/RunProgram.h"

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";

sockaddr_in LocalAddress(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The processes whose parent is parent, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    // A failed opendir ends the loop at once and yields an empty list.
    while (const dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
        // Names that are not numbers, such as "self", give atoi 0 and are skipped below.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (pid <= 0 || !std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces and brackets, so read after its last ')'.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent)
            children.push_back(pid);
    }
    if (proc != nullptr)
        ::closedir(proc);
    return children;
}

} // namespace

int FreeLocalPort()
{
    // Binding port 0 lets the kernel pick a free port, which getsockname reads back; closing the
    // socket frees it again for the server to take.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LocalAddress(0);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(listener);
    return ntohs(address.sin_port);
}

CTestSshServer::CTestSshServer(bool ownRoot)
{
    if (::access(kSshd, X_OK) != 0 || ::access(kKeygen, X_OK) != 0) {
        m_strProblem = "OpenSSH's server is not installed (scripts/install-deps.sh installs it)";
        return;
    }
    if (ownRoot && !MakeRoot())
        return;
    if (!MakeKeys())
        return;
    // A port found free may be taken by another test's server before ours binds it: ours then stops, and
    // another port is tried.
    for (int attempt = 0; attempt < 5 && m_pid <= 0 && m_strProblem.empty(); ++attempt) {
        m_nPort = FreeLocalPort();
        WriteConfigs();
        if (Start())
            WaitUntilListening();
    }
}

CTestSshServer::~CTestSshServer()
{
    if (m_pid > 0) {
        // Session processes are children of sshd and are not ended by its SIGTERM, so they are
        // killed first, while ChildrenOf can still find them under sshd's pid.
        CutSessions();
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (!m_strRoot.empty())
        std::filesystem::remove_all(m_strRoot);
}

bool CTestSshServer::MakeRoot()
{
    // sshd takes as a root only a folder that root owns and no one else may write to, all the way up:
    // /run is such a place, the temporary folders are not.
    char root[] = "/run/zc-test-root-XXXXXX";
    // mkdtemp makes the folder 0700; chmod to 0755 lets the session user reach it while others
    // still cannot write to it.
    if (::geteuid() != 0 || ::mkdtemp(root) == nullptr || ::chmod(root, 0755) != 0) {
        m_strProblem = "the test's sshd gives sessions a folder of their own as their root only as root";
        return false;
    }
    m_strRoot = root;
    return true;
}

bool CTestSshServer::MakeKeys()
{
    for (const char* key : {"host_key", "user_key"}) {
        const CProgramResult made =
            RunProgram(kKeygen, {"-q", "-t", "ed25519", "-N", "", "-C", key, "-f", m_dir.Path(key)});
        if (made.nExitCode != 0) {
            m_strProblem = "ssh-keygen failed: " + made.strErr;
            return false;
        }
    }
    return true;
}

void CTestSshServer::WriteConfigs() const
{
    const std::string port = std::to_string(m_nPort);
    // StrictModes no lets sshd accept the key in the test's temporary folder whatever its
    // permissions; the ChrootDirectory line appears only with an own root.
    std::ofstream(m_dir.Path("sshd_config"))
        << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << m_dir.Path("host_key") << "\nAuthorizedKeysFile "
        << m_dir.Path("user_key.pub") << "\nStrictModes no\nUsePAM no\nPidFile " << m_dir.Path("sshd.pid")
        << "\nSubsystem sftp internal-sftp\nPermitRootLogin prohibit-password\n"
        << "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
        << (m_strRoot.empty() ? std::string() : "ChrootDirectory " + m_strRoot + "\n");
    // The client logs in as the user running the test, or as root when there is no passwd entry.
    const passwd* user = ::getpwuid(::getuid());
    std::ofstream(m_dir.Path("ssh_config"))
        << "Host " << kHost << "\n    HostName 127.0.0.1\n    Port " << port << "\n    User "
        << (user != nullptr ? user->pw_name : "root") << "\n    IdentityFile " << m_dir.Path("user_key")
        << "\n    IdentitiesOnly yes\n    UserKnownHostsFile " << m_dir.Path("known_hosts")
        << "\n    StrictHostKeyChecking yes\n    LogLevel ERROR\n";
    // Rewritten on every attempt, since the port is part of the known host's name.
    std::ofstream(m_dir.Path("known_hosts"))
        << "[127.0.0.1]:" << port << " " << ReadWholeFile(m_dir.Path("host_key.pub"));
}

bool CTestSshServer::Start()
{
    // Root's sshd needs its privilege separation folder, which only the service's start creates.
    ::mkdir("/run/sshd", 0755);
    const std::string config = m_dir.Path("sshd_config");
    const std::string log = m_dir.Path("sshd.log");
    ::unlink(m_dir.Path("sshd.pid").c_str());
    m_pid = StartProgram(kSshd, {"-D", "-e", "-f", config}, {}, "/dev/null", log);
    // Only a failure to spawn is a problem here; an sshd that starts and then stops is judged by
    // WaitUntilListening.
    if (m_pid < 0)
        m_strProblem = "cannot start sshd";
    return m_pid > 0;
}

void CTestSshServer::WaitUntilListening()
{
    // sshd writes its pid file once its port is bound: from then on, what answers there is ours.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadWholeFile(m_dir.Path("sshd.pid")).empty()) {
        const bool ended = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
        if (ended || std::chrono::steady_clock::now() > deadline) {
            // An sshd that waitpid has already reaped is not killed again.
            if (!ended) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            }
            m_pid = -1;
            const std::string log = ReadWholeFile(m_dir.Path("sshd.log"));
            // A port clash leaves m_strProblem empty, so the constructor tries another port; any
            // other failure ends the attempts with sshd's log as the reason.
            if (log.find("Address already in use") == std::string::npos)
                m_strProblem = "sshd did not start: " + log;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CTestSshServer::CutSessions() const
{
    // Sends SIGKILL to each direct child of sshd, the per-connection processes; the listening sshd
    // itself is not touched.
    for (const pid_t session : ChildrenOf(m_pid))
        ::kill(session, SIGKILL);
}

std::size_t CTestSshServer::SftpSessions() const
{
    // Each connection's process starts one process per session below it.
    std::size_t sessions = 0;
    // Two levels down, from sshd to one process per connection to one per session: two connections
    // with 1 and 2 sessions count 3.
    for (const pid_t connection : ChildrenOf(m_pid))
        sessions += ChildrenOf(connection).size();
    return sessions;
}

CSshTarget CTestSshServer::Target()
{
    CSshTarget target;
    target.strHost = kHost;
    return target;
}

std::unique_ptr<CSftpSessions> CTestSshServer::Connect(const CSshTarget& target, const std::string& sshOptions) const
{
    // CSftpSessions is built while ZEPHYRCASK_SSH holds the test's ssh command followed by
    // sshOptions.
    const CScopedEnv ssh("ZEPHYRCASK_SSH", SshCommand() + " " + sshOptions);
    return std::make_unique<CSftpSessions>(target);
}
