#include "engine/RemoveTree.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>
#include <vector>

int RemoveTreeAt(int dirFd, const std::string& name)
{
    if (::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return errno;
    const int folder = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return errno;
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        const int error = errno;
        ::close(folder);
        return error;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (::strcmp(entry->d_name, ".") != 0 && ::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    int firstError = 0;
    for (const std::string& child : names) {
        if (const int error = RemoveTreeAt(::dirfd(listing), child); error != 0 && firstError == 0)
            firstError = error;
    }
    ::closedir(listing);
    if (firstError != 0)
        return firstError;
    return ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}
