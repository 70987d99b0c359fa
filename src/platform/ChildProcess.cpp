/*
 * Runs a program with posix_spawnp, sending its standard input through one end of a socket pair
 * and collecting its standard output and error from a single pipe. The input is sent whole and its
 * end closed before the output is read to end of file; then the child is reaped and its status
 * turned into an exit code.
 */
#include "platform/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CFd.h"

extern char** environ;

CChildResult RunChild(const std::vector<std::string>& argv, const std::string& input)
{
    CChildResult result;
    int pipeFds[2];
    int inputFds[2];
    // Every descriptor here is close-on-exec; the child gets its own copies on 0, 1 and 2 through
    // the dup2 actions, so no other end reaches it.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    const CFd readEnd(pipeFds[0]);
    // A socket rather than a pipe, so that a child that stops reading early cannot end this process by
    // a broken pipe (send's MSG_NOSIGNAL).
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputFds) != 0) {
        close(pipeFds[1]);
        return result;
    }
    CFd inputEnd(inputFds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, inputFds[0], STDIN_FILENO);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the child's ends must be closed, or read below would never see end of
    // file after the child exits.
    close(pipeFds[1]);
    close(inputFds[0]);
    if (error != 0) {
        result.nExitCode = 127;
        return result;
    }
    for (std::size_t written = 0; written < input.size();) {
        const ssize_t n = send(inputEnd.Get(), input.data() + written, input.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A send that fails or writes nothing ends the input there; what the child printed is
        // still read.
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    inputEnd.Reset();
    char buffer[4096];
    for (ssize_t n; (n = read(readEnd.Get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        result.strOutput.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives 128 plus the signal's number, as shells report it: SIGKILL,
    // 9, gives 137.
    result.nExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
