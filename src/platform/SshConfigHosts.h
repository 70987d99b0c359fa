#pragma once

#include <string>
#include <vector>

// The machines the person's ssh configuration names, to offer where a location is asked for: the names of
// its Host lines that are no pattern (no "*", "?" or "!"), in the order written, each once, following its
// Include lines. The configuration is the file ssh is given with -F (SshProgram), else ~/.ssh/config; none
// when it cannot be read.
std::vector<std::string> ConfiguredHosts();

// The same, from a configuration's text; an Include that names no folder looks in includeFolder.
std::vector<std::string> HostsOfConfig(const std::string& text, const std::string& includeFolder);
