/*
 * Lists the entries of the versions folder beside a copy, keeps only names that ParseVersionStamp
 * accepts, sorts them as text, and reads the file named like the copy out of each stamp's folder.
 */
#include "support/KeptVersions.h"

#include <algorithm>
#include <dirent.h>

#include "engine/VersionHistory.h"
#include "engine/VersionStamp.h"
#include "platform/Paths.h"
#include "support/CTempDir.h"

std::vector<std::string> KeptVersionsOf(const std::string& copyPath)
{
    const std::string folder = VersionsFolderOf(copyPath);
    std::vector<std::string> stamps;
    // A versions folder that cannot be opened gives an empty result rather than an error.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::time_t when = 0;
            if (ParseVersionStamp(entry->d_name, &when))
                stamps.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    std::sort(stamps.begin(), stamps.end());
    std::vector<std::string> kept;
    for (const std::string& stamp : stamps)
        kept.push_back(ReadWholeFile(folder + "/" + stamp + "/" + std::string(LastPathComponent(copyPath))));
    return kept;
}

