/*
 * Finds the home folder and the XDG base folders from the environment, falling back to the
 * account's home and to paths below it.
 */
#include "platform/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/Paths.h"

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    // An empty or relative value is passed over, so the fallback below home is used.
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == kSeparator)
        return WithTrailingSeparator(value);
    return WithTrailingSeparator(HomeFolder()) + fallbackBelowHome;
}
