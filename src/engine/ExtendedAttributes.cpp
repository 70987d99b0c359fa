#include "engine/ExtendedAttributes.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/xattr.h>
#include <vector>

#include "platform/CSystemCalls.h"
#include "platform/XattrList.h"

namespace {

// Attribute values are at most 64 KiB on Linux.
constexpr std::size_t kMaxValue = 64 * 1024;

// The calls on an entry reached by name go through its folder's descriptor, never following the name.
class CAttributeAccess
{
public:
    explicit CAttributeAccess(const CEntryRef& entry) : m_calls(entry.Calls()), m_entry(entry) {}

    // The names of its attributes; false with errno when they cannot be read.
    bool List(std::vector<std::string>* names) const
    {
        errno = ListXattrNames(Fd(), m_entry.pszName, names, m_calls);
        return errno == 0;
    }
    ssize_t Get(const std::string& name, char* value) const
    {
        return m_calls.GetXattr(Fd(), m_entry.pszName, name.c_str(), value, kMaxValue);
    }
    int Set(const std::string& name, const char* value, std::size_t size) const
    {
        return m_calls.SetXattr(Fd(), m_entry.pszName, name.c_str(), value, size);
    }
    int Remove(const std::string& name) const
    {
        return m_calls.RemoveXattr(Fd(), m_entry.pszName, name.c_str());
    }

private:
    // The entry's own descriptor, or the folder it is named in.
    int Fd() const { return m_entry.IsNamed() ? m_entry.nDirFd : m_entry.nFd; }

    CSystemCalls& m_calls;
    CEntryRef m_entry;
};

// Errors that mean "not here, not for this process": the file system keeps no such attributes, the
// namespace is not the process's to write (trusted as a user), or links take none of that kind.
bool IsPassedOver(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES || error == ENODATA;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Gives the copy each of the source's attributes (names) that it lacks or holds with another value.
// Returns 0, or the errno of the first failure that is not passed over.
int CopyValues(const CAttributeAccess& from, const CAttributeAccess& to, const std::vector<std::string>& names,
               const std::vector<std::string>& copyNames)
{
    std::vector<char> value(kMaxValue);
    std::vector<char> copyValue(kMaxValue);
    for (const std::string& name : names) {
        const ssize_t size = from.Get(name, value.data());
        if (size < 0) {
            if (IsPassedOver(errno))
                continue;
            return errno;
        }
        if (Contains(copyNames, name)) {
            const ssize_t copySize = to.Get(name, copyValue.data());
            if (copySize == size && std::equal(value.begin(), value.begin() + size, copyValue.begin()))
                continue;
        }
        if (to.Set(name, value.data(), static_cast<std::size_t>(size)) != 0 && !IsPassedOver(errno))
            return errno;
    }
    return 0;
}

// Removes from the copy the attributes (copyNames) that the source has not (names); same results.
int RemoveOthers(const CAttributeAccess& to, const std::vector<std::string>& names,
                 const std::vector<std::string>& copyNames)
{
    for (const std::string& name : copyNames) {
        if (!Contains(names, name) && to.Remove(name) != 0 && !IsPassedOver(errno))
            return errno;
    }
    return 0;
}

} // namespace

int CopyExtendedAttributes(const CEntryRef& source, const CEntryRef& copy, EAttributeSync sync)
{
    const CAttributeAccess from(source);
    const CAttributeAccess to(copy);
    std::vector<std::string> names;
    std::vector<std::string> copyNames;
    if (!from.List(&names))
        return IsPassedOver(errno) ? 0 : errno;
    if (names.empty() && sync != EAttributeSync::Both)
        return 0;
    if (sync != EAttributeSync::SourceOnly && !to.List(&copyNames) && !IsPassedOver(errno))
        return errno;
    if (names.empty() && copyNames.empty())
        return 0;
    if (const int error = CopyValues(from, to, names, copyNames); error != 0)
        return error;
    return RemoveOthers(to, names, copyNames);
}

bool HasDefaultAcl(int folderFd, CSystemCalls& calls)
{
    return calls.GetXattr(folderFd, nullptr, "system.posix_acl_default", nullptr, 0) > 0;
}
