#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/Paths.h"

EEntryType GetEntryType(const std::string& path)
{
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0)
        return EEntryType::Missing;
    return S_ISDIR(st.st_mode) ? EEntryType::Folder : EEntryType::Other;
}

CRootEntry LookUpRoot(const std::string& path)
{
    std::string entry = path;
    while (entry.size() > 1 && EndsWithSeparator(entry))
        entry.pop_back();
    CRootEntry root{ERootKind::Missing, entry, false};
    struct stat st = {};
    if (::lstat(entry.c_str(), &st) != 0)
        return root;
    if (S_ISLNK(st.st_mode)) {
        root.bThroughLink = true;
        char resolved[PATH_MAX];
        if (::realpath(entry.c_str(), resolved) == nullptr || ::stat(resolved, &st) != 0) {
            root.kind = ERootKind::BrokenLink;
            return root;
        }
        root.strPath = resolved;
    }
    root.kind = S_ISDIR(st.st_mode) ? ERootKind::Folder : ERootKind::File;
    return root;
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
