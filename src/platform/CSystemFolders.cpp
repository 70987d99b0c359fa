#include "platform/CSystemFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace {

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are to be ignored),
// otherwise the fallback below the home folder.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == kSeparator)
        return WithTrailingSeparator(value);
    return WithTrailingSeparator(HomeFolder()) + fallbackBelowHome;
}

} // namespace

CSystemFolders CSystemFolders::FromEnvironment()
{
    return {XdgFolder("XDG_CONFIG_HOME", ".config/") + "zephyrcask/",
            XdgFolder("XDG_DATA_HOME", ".local/share/") + "zephyrcask/"};
}
