#include "platform/FileSystem.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/Paths.h"

EEntryType GetEntryType(const std::string& path)
{
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0)
        return EEntryType::Missing;
    return S_ISDIR(st.st_mode) ? EEntryType::Folder : EEntryType::Other;
}

int CreateFolderPath(const std::string& path, unsigned mode)
{
    // Create every component left to right; one that exists already is passed over.
    for (std::string::size_type end = 1; end <= path.size(); ++end) {
        if (end != path.size() && path[end] != kSeparator)
            continue;
        if (::mkdir(path.substr(0, end).c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}
