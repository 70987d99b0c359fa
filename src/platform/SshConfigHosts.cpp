/*
 * Collects the plain host names of an ssh configuration. It scans the text line by line, splits
 * each line into a keyword and its arguments, and recurses through Include lines into the files
 * their glob patterns match. Names gather in one vector shared by the whole recursion, in
 * first-seen order and without duplicates, and patterns are skipped. Recursion stops past a fixed
 * depth, so a file that includes itself ends instead of looping.
 */
#include "platform/SshConfigHosts.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <glob.h>
#include <sstream>
#include <strings.h>

#include "platform/Paths.h"
#include "platform/SshSetUp.h"

namespace {

// A configuration that includes itself is read this deep, as ssh's own limit is.
constexpr int kIncludeDepth = 16;

std::string ReadText(const std::string& file)
{
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The words of a line after its keyword, which ends at a blank or an "=".
std::vector<std::string> ArgumentsOf(const std::string& line, std::string* keyword)
{
    std::string spaced = line;
    const std::string::size_type equals = spaced.find('=');
    // Only an "=" that comes before any blank joins keyword and value, as in "Host=a"; a later
    // one, as in "Host a=b", stays part of a word.
    if (equals != std::string::npos && spaced.find_first_of(" \t") > equals)
        spaced[equals] = ' ';
    std::istringstream words(spaced);
    words >> *keyword;
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) {
        // A word wrapped in double quotes loses them, but a quoted value holding a blank has
        // already been split at that blank.
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
            word = word.substr(1, word.size() - 2);
        arguments.push_back(word);
    }
    return arguments;
}

void AddHosts(const std::string& text, const std::string& folder, int depth, std::vector<std::string>* hosts);

void Include(const std::string& pattern, const std::string& folder, int depth, std::vector<std::string>* hosts)
{
    const char* home = std::getenv("HOME");
    std::string path = pattern;
    if (path.starts_with("~/") && home != nullptr)
        path = JoinPath(home, path.substr(2));
    else if (!path.starts_with(kSeparator))
        path = JoinPath(folder, path);
    glob_t found = {};
    // A pattern that matches nothing, or a glob error, adds no hosts; globfree runs either way.
    if (::glob(path.c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            AddHosts(ReadText(found.gl_pathv[i]), folder, depth + 1, hosts);
    }
    ::globfree(&found);
}

void AddHosts(const std::string& text, const std::string& folder, int depth, std::vector<std::string>* hosts)
{
    // Depth 0 is the top text and each Include adds one, so files up to 16 levels down are read.
    if (depth > kIncludeDepth)
        return;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::string keyword;
        const std::vector<std::string> arguments = ArgumentsOf(line, &keyword);
        if (::strcasecmp(keyword.c_str(), "include") == 0) {
            for (const std::string& pattern : arguments)
                Include(pattern, folder, depth, hosts);
        }
        // Keywords are matched regardless of case; an Include line is not a Host line, so it ends
        // at this continue.
        if (::strcasecmp(keyword.c_str(), "host") != 0)
            continue;
        for (const std::string& name : arguments) {
            const bool isPattern = name.find_first_of("*?!") != std::string::npos;
            if (!isPattern && std::find(hosts->begin(), hosts->end(), name) == hosts->end())
                hosts->push_back(name);
        }
    }
}

// The file ssh reads its configuration from: the one after -F, or the person's own.
std::string ConfigFile()
{
    const std::vector<std::string> program = SshProgram();
    // Only the first "-F" among the program words counts; a trailing "-F" with no file after it
    // falls back to ~/.ssh/config.
    const auto given = std::find(program.begin(), program.end(), "-F");
    if (given != program.end() && given + 1 != program.end())
        return *(given + 1);
    const char* home = std::getenv("HOME");
    return home != nullptr ? JoinPath(home, ".ssh/config") : std::string();
}

} // namespace

std::vector<std::string> HostsOfConfig(const std::string& text, const std::string& folder)
{
    std::vector<std::string> hosts;
    AddHosts(text, folder, 0, &hosts);
    return hosts;
}

std::vector<std::string> ConfiguredHosts()
{
    // ssh looks for an Include of the user's configuration that names no folder in ~/.ssh.
    const char* home = std::getenv("HOME");
    const std::string file = ConfigFile();
    // With no -F and no HOME, the file is empty and no hosts are returned.
    return file.empty() ? std::vector<std::string>()
                        : HostsOfConfig(ReadText(file), home != nullptr ? JoinPath(home, ".ssh") : "");
}
