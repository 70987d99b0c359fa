// The tests' sshd for a script that cannot build one (the by-mouse tests): starts a CTestSshServer whose
// sessions see a folder of their own as "/", prints how to reach it, one "NAME=value" a line
// (ZEPHYRCASK_SSH, ROOT, KNOWN_HOSTS), and keeps it running until its standard input ends. Exits 77,
// saying why, where the server cannot run.
#include <cstdio>
#include <iostream>
#include <string>

#include "support/CTestSshServer.h"

int main()
{
    const CTestSshServer server(true);
    if (!server.Problem().empty()) {
        std::printf("SKIPPED: %s\n", server.Problem().c_str());
        return 77;
    }
    const std::string command = server.SshCommand();
    const std::string config = command.substr(command.rfind(' ') + 1);
    std::printf("ZEPHYRCASK_SSH=%s\nROOT=%s\nKNOWN_HOSTS=%s\n", command.c_str(), server.Root().c_str(),
                (config.substr(0, config.rfind('/')) + "/known_hosts").c_str());
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}
