#pragma once

#include <string>

// The home folder: $HOME, else the account's, else "/".
std::string HomeFolder();

// An XDG base folder, ending with the separator: the variable when it holds an absolute path (relative
// ones are to be ignored), otherwise the fallback below the home folder (".config/", ".local/share/").
std::string XdgFolder(const char* variable, const char* fallbackBelowHome);
