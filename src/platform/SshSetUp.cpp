/*
 * Builds the ssh command line and asks ssh itself how a target resolves. SshProgram gives the
 * program words and SshTargetArguments appends port, user and host. ResolveHost runs "ssh -G" with
 * these and parses each "key value" line of its output into a CResolvedHost, whose KnownHostsName
 * derives the name a host key is recorded under.
 */
#include "platform/SshSetUp.h"

#include <cstdlib>
#include <sstream>
#include <strings.h>

#include "platform/ChildProcess.h"

namespace {

std::vector<std::string> Words(const std::string& text, char separator)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    // Empty pieces are dropped, so "a  b" split at ' ' gives two words.
    for (std::string word; std::getline(stream, word, separator);) {
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

// Takes one "key value..." line of "ssh -G" into target; keys are matched whatever their case.
void TakeSetting(const std::string& key, const std::string& value, CResolvedHost* target)
{
    const auto is = [&key](const char* name) { return ::strcasecmp(key.c_str(), name) == 0; };
    if (is("hostname"))
        target->strHostName = value;
    else if (is("port"))
        target->nPort = std::atoi(value.c_str());
    else if (is("user"))
        target->strUser = value;
    else if (is("hostkeyalias"))
        target->strHostKeyAlias = value;
    else if (is("hashknownhosts"))
        target->bHashKnownHosts = value == "yes";
    else if (is("userknownhostsfile"))
        target->userKnownHostsFiles = Words(value, ' ');
    else if (is("globalknownhostsfile"))
        target->globalKnownHostsFiles = Words(value, ' ');
    else if (is("hostkeyalgorithms"))
        target->hostKeyAlgorithms = Words(value, ',');
}

} // namespace

std::vector<std::string> SshProgram()
{
    const char* chosen = std::getenv("ZEPHYRCASK_SSH");
    // The variable is split at spaces, so a program path containing a blank cannot be given; an
    // unset, empty or all-blank value falls back to plain "ssh".
    std::vector<std::string> program = chosen != nullptr ? Words(chosen, ' ') : std::vector<std::string>();
    return program.empty() ? std::vector<std::string>{"ssh"} : program;
}

CSshTarget SshTargetOf(const CRemoteLocation& location)
{
    return {location.strHost, location.nPort, location.strUser, true};
}

std::vector<std::string> SshTargetArguments(const CSshTarget& target)
{
    std::vector<std::string> arguments;
    // Port 0 adds no -p, leaving the port to ssh's own configuration.
    if (target.nPort != 0)
        arguments.insert(arguments.end(), {"-p", std::to_string(target.nPort)});
    if (!target.strUser.empty())
        arguments.insert(arguments.end(), {"-l", target.strUser});
    // "--" keeps a host name that starts with "-" from being read as an option.
    arguments.insert(arguments.end(), {"--", target.strHost});
    return arguments;
}

std::string CResolvedHost::KnownHostsName() const
{
    if (!strHostKeyAlias.empty())
        return strHostKeyAlias;
    // Port 22 gives the bare host name; host h on port 2222 gives "[h]:2222". A HostKeyAlias
    // overrides both.
    return nPort == 22 ? strHostName : "[" + strHostName + "]:" + std::to_string(nPort);
}

std::optional<CResolvedHost> ResolveHost(const CSshTarget& target, std::string* error)
{
    std::vector<std::string> command = SshProgram();
    command.push_back("-G");
    const std::vector<std::string> machine = SshTargetArguments(target);
    command.insert(command.end(), machine.begin(), machine.end());
    const CChildResult result = RunChild(command);
    if (result.nExitCode != 0) {
        *error = "ssh could not say how to reach " + target.strHost + ": " +
                 (result.nExitCode == 127 ? std::string("the ssh program was not found") : result.strOutput);
        return std::nullopt;
    }
    CResolvedHost resolved;
    std::istringstream lines(result.strOutput);
    for (std::string line; std::getline(lines, line);) {
        // Each line is split at its first space only, so a value holding spaces, such as a list of
        // known-hosts files, reaches Words whole; a line with no space is ignored.
        const std::string::size_type space = line.find(' ');
        if (space != std::string::npos)
            TakeSetting(line.substr(0, space), line.substr(space + 1), &resolved);
    }
    return resolved;
}
