#include "platform/XattrList.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/types.h>
#include <sys/xattr.h>

namespace {

// The kernel's limits: 64 KiB for a value and for the list of names.
constexpr std::size_t kMostBytes = 64 * 1024;

// The value of the attribute name of the entry open at fd, or at path; 0 or errno.
int ReadValue(int fd, const char* path, const std::string& name, std::string* value)
{
    // Most values are short: one call reads them, a second one the rare long one.
    value->resize(256);
    for (;;) {
        const ssize_t length = fd >= 0 ? ::fgetxattr(fd, name.c_str(), value->data(), value->size())
                                       : ::lgetxattr(path, name.c_str(), value->data(), value->size());
        if (length >= 0) {
            value->resize(static_cast<std::size_t>(length));
            return 0;
        }
        if (errno != ERANGE || value->size() >= kMostBytes)
            return errno;
        value->resize(kMostBytes);
    }
}

// Reads the list of names that list puts in a buffer of the size it is offered.
int ListNames(const std::function<ssize_t(char* buffer, std::size_t size)>& list, std::vector<std::string>* names)
{
    // The kernel takes room for as many bytes as it is offered: a small buffer first, since most entries have
    // no attributes or few.
    std::string buffer(1024, '\0');
    for (;;) {
        const ssize_t length = list(buffer.data(), buffer.size());
        if (length >= 0) {
            for (std::size_t start = 0; start < static_cast<std::size_t>(length); start += names->back().size() + 1)
                names->emplace_back(buffer.c_str() + start);
            return 0;
        }
        if (errno != ERANGE || buffer.size() >= kMostBytes)
            return errno;
        buffer.resize(kMostBytes);
    }
}

// listxattrat (Linux 6.13) reads the names through the folder's descriptor with no path through /proc, at a
// third of the cost. Its number is the same on every architecture that shares the common table; older
// kernels answer ENOSYS, and the path is taken from then on.
#if defined(__NR_listxattrat)
#define ZC_SYS_LISTXATTRAT __NR_listxattrat
#elif defined(__x86_64__) || defined(__aarch64__)
#define ZC_SYS_LISTXATTRAT 465
#endif
std::atomic<bool> g_bNoListXattrAt{false};

} // namespace

std::string EntryPathAt(int dirFd, const char* name)
{
    return "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
}

int ListXattrNames(int fd, const char* path, std::vector<std::string>* names)
{
    return ListNames(
        [fd, path](char* buffer, std::size_t size) {
            return fd >= 0 ? ::flistxattr(fd, buffer, size) : ::llistxattr(path, buffer, size);
        },
        names);
}

int ListXattrNamesAt(int dirFd, const char* name, std::vector<std::string>* names)
{
#ifdef ZC_SYS_LISTXATTRAT
    if (!g_bNoListXattrAt.load(std::memory_order_relaxed)) {
        const int error = ListNames(
            [dirFd, name](char* buffer, std::size_t size) {
                return static_cast<ssize_t>(::syscall(ZC_SYS_LISTXATTRAT, dirFd, name, AT_SYMLINK_NOFOLLOW, buffer, size));
            },
            names);
        if (error != ENOSYS)
            return error;
        g_bNoListXattrAt = true;
    }
#endif
    return ListXattrNames(-1, EntryPathAt(dirFd, name).c_str(), names);
}

int ReadXattrs(int fd, const char* path, std::vector<CXattr>* xattrs)
{
    std::vector<std::string> names;
    if (const int error = ListXattrNames(fd, path, &names); error != 0)
        return error == ENOTSUP ? 0 : error;
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        std::string value;
        // One removed since it was listed is not there any more; one the process may not read is not its to see.
        if (const int error = ReadValue(fd, path, name, &value); error != 0) {
            if (error == ENODATA || error == EPERM || error == EACCES)
                continue;
            return error;
        }
        xattrs->push_back({std::move(name), std::move(value)});
    }
    return 0;
}
