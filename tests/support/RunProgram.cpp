/*
 * Runs test programs as child processes, sending their output to files and reading those back.
 * StartProgram forks and execs. RunProgram waits for the end and collects the exit code and
 * output. KillProgramWhen polls a condition while the child runs and kills the child once it
 * holds. Each caller's temporary folder, and the output files in it, are gone when that caller
 * returns.
 */
#include "support/RunProgram.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/CTempDir.h"

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment, const std::string& outPath,
                   const std::string& errPath)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Runs in the child only, so the test process's environment is untouched; overwrite 1
        // makes these values replace inherited ones.
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Input from /dev/null, so a program that reads input meets its end at once instead of
        // waiting.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv needs a null-terminated argv whose first element is the program, and it does no
        // PATH search, so program must be a path. If execv returns, the child leaves through _exit
        // with 127.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return child;
}

CProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment)
{
    CTempDir outputs;
    const std::string outPath = outputs.Path("out");
    const std::string errPath = outputs.Path("err");
    const pid_t child = StartProgram(program, args, environment, outPath, errPath);
    CProgramResult result;
    int status = 0;
    // nExitCode stays -1 when fork failed, the wait failed or the child died from a signal; a
    // program that could not be started reports 127.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.nExitCode = WEXITSTATUS(status);
    result.strOut = ReadWholeFile(outPath);
    result.strErr = ReadWholeFile(errPath);
    return result;
}

bool KillProgramWhen(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& environment, const std::function<bool()>& moment)
{
    CTempDir outputs;
    const pid_t child = StartProgram(program, args, environment, outputs.Path("out"), outputs.Path("err"));
    int status = 0;
    // Polls without sleeping: WNOHANG gives 0 while the child runs, its pid once it has ended and
    // -1 on error, and either of the last two ends the loop with false.
    while (child > 0 && ::waitpid(child, &status, WNOHANG) == 0) {
        if (moment()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // The killed child has already been waited for, so none is left behind unreaped.
            return true;
        }
    }
    return false;
}
