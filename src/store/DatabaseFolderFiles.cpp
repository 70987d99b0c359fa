/*
 * Names every data file a database folder holds, 44 in all for 20 slots, and builds from them the
 * temporary-name prefixes that CAtomicFile uses. A folder listing is then matched against those
 * prefixes, and the matching regular files are unlinked. Failures to open or list the folder, and
 * failed unlinks, are passed over silently.
 */
#include "store/DatabaseFolderFiles.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/Folders.h"
#include "store/CAtomicFile.h"
#include "store/CZephyrcaskDoc.h"
#include "store/DataFileNames.h"
#include "store/ExclusionFile.h"
#include "store/ProfileFile.h"
#include "store/RunFailureLog.h"

namespace {

// The random part of a temporary name: up to nine decimal digits.
constexpr std::size_t kMaxTempDigits = 9;

// The first prefix the name starts with decides; after it, one to nine decimal digits and nothing
// else must follow. With prefix P, the name P123 matches, while P, P12a and P1234567890 do not.
bool IsLeftoverTempName(std::string_view name, const std::vector<std::string>& prefixes)
{
    for (const std::string& prefix : prefixes) {
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = name.substr(prefix.size());
        return !digits.empty() && digits.size() <= kMaxTempDigits &&
               std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(c) != 0; });
    }
    return false;
}

} // namespace

std::vector<std::string> DatabaseFolderFileNames()
{
    std::vector<std::string> names{kDatabaseFileName, kLogFileName, kLogFailuresFileName, kSettingsFileName};
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        names.push_back(ProfileFileNameOf(slot));
        names.push_back(ExclusionFileNameOf(slot));
    }
    return names;
}

void RemoveLeftoverTempFiles(const std::string& folder)
{
    std::vector<std::string> prefixes;
    for (const std::string& name : DatabaseFolderFileNames())
        prefixes.push_back(CAtomicFile::TempNamePrefix(name));
    const CFd listing(OpenFolder(folder));
    if (!listing.IsOpen())
        return;
    int error = 0;
    for (const std::string& name : ListFolderNames(listing.Get(), &error)) {
        struct stat st = {};
        // fstatat does not follow a symbolic link, so a link with a matching name is not a regular
        // file here and is left in place.
        if (IsLeftoverTempName(name, prefixes) &&
            ::fstatat(listing.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(listing.Get(), name.c_str(), 0);
    }
}
