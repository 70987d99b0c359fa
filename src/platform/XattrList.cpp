#include "platform/XattrList.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/types.h>

namespace {

// The kernel's limits: 64 KiB for a value and for the list of names.
constexpr std::size_t kMostBytes = 64 * 1024;

// The value of the attribute name of the entry open at fd, or named entry in the folder fd; 0 or errno.
int ReadValue(CSystemCalls& calls, int fd, const char* entry, const std::string& name, std::string* value)
{
    // Most values are short: one call reads them, a second one the rare long one.
    value->resize(256);
    for (;;) {
        const ssize_t length = calls.GetXattr(fd, entry, name.c_str(), value->data(), value->size());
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

} // namespace

int ListXattrNames(int fd, const char* entry, std::vector<std::string>* names, CSystemCalls& calls)
{
    return ListNames([&](char* buffer, std::size_t size) { return calls.ListXattr(fd, entry, buffer, size); }, names);
}

int ReadXattrs(int fd, const char* entry, std::vector<CXattr>* xattrs, CSystemCalls& calls)
{
    std::vector<std::string> names;
    if (const int error = ListXattrNames(fd, entry, &names, calls); error != 0)
        return error == ENOTSUP ? 0 : error;
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        std::string value;
        // One removed since it was listed is not there any more; one the process may not read is not its to see.
        if (const int error = ReadValue(calls, fd, entry, name, &value); error != 0) {
            if (error == ENODATA || error == EPERM || error == EACCES)
                continue;
            return error;
        }
        xattrs->push_back({std::move(name), std::move(value)});
    }
    return 0;
}
