/*
 * Opens folders and reads their names and link targets through a CSystemCalls object, giving back
 * descriptors or errno values instead of throwing. Every open goes through OpenLeavingAccessTime,
 * which asks for O_NOATIME first and drops it only where the kernel refuses. OpenFolderBelow
 * builds on OpenFolderAt to walk a relative path one component at a time, while ReopenParentFolder
 * climbs through ".." and checks the folder it reaches against a stat taken earlier.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/Paths.h"

int OpenLeavingAccessTime(int dirFd, const char* name, int flags, CSystemCalls& calls)
{
    const int fd = calls.OpenAt(dirFd, name, flags | O_NOATIME, 0);
    // O_NOATIME fails with EPERM when the process neither owns the entry nor has the privilege, so
    // only that error leads to a second try without the flag; any other failure returns the first
    // -1 with its errno.
    return fd >= 0 || errno != EPERM ? fd : calls.OpenAt(dirFd, name, flags, 0);
}

int OpenFolderAt(int dirFd, const std::string& name, CSystemCalls& calls)
{
    return OpenLeavingAccessTime(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, calls);
}

int OpenFolder(const std::string& path, CSystemCalls& calls)
{
    return OpenLeavingAccessTime(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, calls);
}

int ForEachFolderName(int folderFd, const std::function<void(const char*)>& visit, CSystemCalls& calls)
{
    return calls.ForEachName(folderFd, visit);
}

std::vector<std::string> ListFolderNames(int folderFd, int* error, CSystemCalls& calls)
{
    std::vector<std::string> names;
    *error = calls.ForEachName(folderFd, [&names](const char* name) { names.emplace_back(name); });
    return names;
}

std::string ReadLinkAt(int dirFd, const std::string& name, int* error, CSystemCalls& calls)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = calls.ReadLinkAt(dirFd, name.c_str(), target.data(), target.size());
        if (length < 0) {
            *error = errno;
            return {};
        }
        // readlinkat adds no terminator and cuts a long target short, so a length equal to the
        // buffer may be truncated. Only a shorter length counts as whole: a 300-byte target fills
        // all 256 bytes, then fits once the buffer is 512.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            *error = 0;
            return target;
        }
        target.resize(target.size() * 2);
    }
}

int ReopenParentFolder(int childFd, const struct stat& expected, CSystemCalls& calls)
{
    // The folder above may have been renamed or replaced since the walk went down, so what ".."
    // leads to now is compared with the stat taken then.
    CFd parent(OpenFolderAt(childFd, "..", calls), calls);
    struct stat st = {};
    if (!parent.IsOpen() || calls.Fstat(parent.Get(), &st) != 0)
        return -1;
    if (!IsSameEntry(st, expected)) {
        errno = ESTALE;
        return -1;
    }
    return parent.Release();
}

int OpenFolderBelow(int baseFd, const std::string& relative, CSystemCalls& calls)
{
    CFd folder(calls.Dup(baseFd), calls);
    // An empty relative leaves the duplicate of baseFd. Once an open fails, folder is no longer
    // open, so the loop stops and -1 comes back with that open's errno.
    for (std::string::size_type start = 0; folder.IsOpen() && start < relative.size();) {
        auto end = relative.find(kSeparator, start);
        if (end == std::string::npos)
            end = relative.size();
        folder = CFd(OpenFolderAt(folder.Get(), relative.substr(start, end - start), calls), calls);
        // This steps past the separator; a trailing separator ends the loop, because start then
        // reaches the end.
        start = end + 1;
    }
    return folder.IsOpen() ? folder.Release() : -1;
}
