/*
 * Finds the askpass helper from the program's real path. Only when the helper exists and can be
 * run does this point ssh at it through the environment.
 */
#include "app/PasswordQuestions.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/Paths.h"

void OfferPasswordQuestions()
{
    char program[4096];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return;
    // The path is built from exactly length bytes, because readlink adds no terminator. A program
    // in <prefix>/bin looks for <prefix>/libexec/zephyrcask/zephyrcask-askpass.
    const std::string bin = ParentFolder(std::string(program, static_cast<std::size_t>(length)));
    const std::string askpass = JoinPath(ParentFolder(bin), "libexec/zephyrcask/zephyrcask-askpass");
    // When the helper is missing or cannot be run, the environment is left as it was.
    if (::access(askpass.c_str(), X_OK) != 0)
        return;
    ::setenv("SSH_ASKPASS", askpass.c_str(), 1);
    ::setenv("SSH_ASKPASS_REQUIRE", "force", 1);
}
