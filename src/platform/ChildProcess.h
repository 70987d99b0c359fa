#pragma once

#include <string>
#include <vector>

struct CChildResult
{
    int nExitCode = -1;    // 127 when the program could not be started
    std::string strOutput; // what it printed, stdout and stderr together
};

// Runs a program found on PATH to its end and collects what it printed; input, when given, is what it
// reads on its standard input (small: it is written whole before the output is read).
CChildResult RunChild(const std::vector<std::string>& argv, const std::string& input = {});
