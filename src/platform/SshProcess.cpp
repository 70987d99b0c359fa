#include "platform/SshProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Enough for the last few lines; a chatty ssh keeps only its end.
constexpr std::size_t kStderrKept = 4096;
constexpr std::size_t kLinesShown = 3;

// The last few lines of text that say something.
std::string LastLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    std::string result;
    for (std::size_t i = lines.size() > kLinesShown ? lines.size() - kLinesShown : 0; i < lines.size(); ++i)
        result += (result.empty() ? "" : "\n") + lines[i];
    return result;
}

} // namespace

std::vector<std::string> SshArguments(const CSshTarget& target, const std::vector<std::string>& options)
{
    std::vector<std::string> arguments = SshProgram();
    if (target.bBatchMode)
        arguments.insert(arguments.end(), {"-o", "BatchMode=yes"});
    // A host that does not answer fails the connection in seconds rather than at the system's TCP timeout,
    // and a link that dies silently (a cable pulled, a laptop asleep) ends it within a minute: a request
    // waiting on it is then answered, never left hanging.
    // A host key not in known_hosts is refused, whatever the person's configuration says (accept-new would
    // take it silently): the program shows it and asks, or says how to accept it.
    arguments.insert(arguments.end(), {"-o", "ConnectTimeout=10", "-o", "ServerAliveInterval=15", "-o",
                                       "ServerAliveCountMax=4", "-o", "StrictHostKeyChecking=yes"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.emplace_back("-s");
    const std::vector<std::string> machine = SshTargetArguments(target);
    arguments.insert(arguments.end(), machine.begin(), machine.end());
    arguments.emplace_back("sftp");
    return arguments;
}

CSshProcess::CSshProcess(const std::vector<std::string>& arguments)
{
    int sockets[2];
    int stderrPipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        m_nStartError = errno;
        return;
    }
    if (::pipe2(stderrPipe, O_CLOEXEC) != 0) {
        m_nStartError = errno;
        ::close(sockets[0]);
        ::close(sockets[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, stderrPipe[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    m_nStartError = ::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    ::close(stderrPipe[1]);
    if (m_nStartError != 0) {
        m_pid = -1;
        ::close(sockets[0]);
        ::close(stderrPipe[0]);
        return;
    }
    m_socket = sockets[0];
    m_stderrReader = std::thread([this, fd = stderrPipe[0]] { DrainStderr(fd); });
}

CSshProcess::~CSshProcess()
{
    if (m_socket >= 0) {
        Hangup();
        // An ssh still waiting for a host that does not answer would keep us here; its work is over.
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(m_socket);
    }
    if (m_stderrReader.joinable())
        m_stderrReader.join();
}

void CSshProcess::Hangup()
{
    ::shutdown(m_socket, SHUT_RDWR);
}

void CSshProcess::DrainStderr(int fd)
{
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        CMutexLock lock(m_mutex);
        m_strStderr.append(buffer, static_cast<std::size_t>(got));
        if (m_strStderr.size() > kStderrKept)
            m_strStderr.erase(0, m_strStderr.size() - kStderrKept);
    }
    ::close(fd);
    CMutexLock lock(m_mutex);
    m_bStderrClosed = true;
    m_stderrClosed.notify_all();
}

std::string CSshProcess::LastWords()
{
    // ssh closes stderr as it exits, an instant after its output ends; a child it started (a
    // ProxyCommand) may hold it open longer, and then what has come so far must do.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    CMutexLock lock(m_mutex);
    while (!m_bStderrClosed && std::chrono::steady_clock::now() < deadline)
        lock.WaitUntil(m_stderrClosed, deadline);
    return LastLines(m_strStderr);
}
