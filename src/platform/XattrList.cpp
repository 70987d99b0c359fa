#include "platform/XattrList.h"

#include <cerrno>
#include <sys/types.h>
#include <sys/xattr.h>

namespace {

// The kernel takes no longer list of names.
constexpr std::size_t kMostBytes = 64 * 1024;

} // namespace

std::string EntryPathAt(int dirFd, const char* name)
{
    return "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
}

int ListXattrNames(int fd, const char* path, std::vector<std::string>* names)
{
    // The kernel takes room for as many bytes as it is offered: a small buffer first, since most entries have
    // no attributes or few.
    std::string buffer(1024, '\0');
    for (;;) {
        const ssize_t length =
            fd >= 0 ? ::flistxattr(fd, buffer.data(), buffer.size()) : ::llistxattr(path, buffer.data(), buffer.size());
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
