#include "platform/Folders.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/Paths.h"

int OpenLeavingAccessTime(int dirFd, const char* name, int flags)
{
    const int fd = ::openat(dirFd, name, flags | O_NOATIME);
    return fd >= 0 || errno != EPERM ? fd : ::openat(dirFd, name, flags);
}

int OpenFolderAt(int dirFd, const std::string& name)
{
    return OpenLeavingAccessTime(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int OpenFolder(const std::string& path)
{
    return OpenLeavingAccessTime(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int ForEachFolderName(int folderFd, const std::function<void(const char*)>& visit)
{
    // getdents64 straight on the descriptor, without the duplicate descriptor and the extra calls that a
    // DIR stream costs per folder.
    struct CDirent64
    {
        std::uint64_t nInode;
        std::int64_t nOffset;
        unsigned short nLength;
        unsigned char nType;
        char szName[1];
    };
    alignas(CDirent64) char buffer[32 * 1024];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folderFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : 0;
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const CDirent64*>(buffer + offset);
            if (::strcmp(entry->szName, ".") != 0 && ::strcmp(entry->szName, "..") != 0)
                visit(entry->szName);
            offset += entry->nLength;
        }
    }
}

std::vector<std::string> ListFolderNames(int folderFd, int* error)
{
    std::vector<std::string> names;
    *error = ForEachFolderName(folderFd, [&names](const char* name) { names.emplace_back(name); });
    return names;
}

std::string ReadLinkAt(int dirFd, const std::string& name, int* error)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(dirFd, name.c_str(), target.data(), target.size());
        if (length < 0) {
            *error = errno;
            return {};
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            *error = 0;
            return target;
        }
        target.resize(target.size() * 2);
    }
}

int ReopenParentFolder(int childFd, const struct stat& expected)
{
    CFd parent(OpenFolderAt(childFd, ".."));
    struct stat st = {};
    if (!parent.IsOpen() || ::fstat(parent.Get(), &st) != 0)
        return -1;
    if (!IsSameEntry(st, expected)) {
        errno = ESTALE;
        return -1;
    }
    return parent.Release();
}

int OpenFolderBelow(int baseFd, const std::string& relative)
{
    CFd folder(::fcntl(baseFd, F_DUPFD_CLOEXEC, 0));
    for (std::string::size_type start = 0; folder.IsOpen() && start < relative.size();) {
        auto end = relative.find(kSeparator, start);
        if (end == std::string::npos)
            end = relative.size();
        folder = CFd(OpenFolderAt(folder.Get(), relative.substr(start, end - start)));
        start = end + 1;
    }
    return folder.IsOpen() ? folder.Release() : -1;
}
