#pragma once

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct CProgramResult
{
    int nExitCode = -1;
    std::string strOut;
    std::string strErr;
};

// Starts program with its output going to the two files and no input, with these environment variables
// set on top of this process's own; returns its pid, for the caller to wait for.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment, const std::string& outPath,
                   const std::string& errPath);

// Runs a program to its end with these arguments and environment variables set on top of this
// process's own, and collects what it printed.
CProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment = {});

// Runs a program and kills it (SIGKILL) as soon as moment() is true, asked again and again while the
// program runs. False when the program ended before that moment came.
bool KillProgramWhen(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& environment, const std::function<bool()>& moment);
