#include "engine/TempNames.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

constexpr const char* kTempPrefix = ".zc-tmp-";

// Reads decimal digits from position on; false when there are none.
bool ReadNumber(const std::string& text, std::string::size_type* position, unsigned long long* value)
{
    const std::string::size_type start = *position;
    *value = 0;
    while (*position < text.size() && text[*position] >= '0' && text[*position] <= '9' && *position - start < 18)
        *value = *value * 10 + static_cast<unsigned>(text[(*position)++] - '0');
    return *position > start;
}

} // namespace

CTempNamer::CTempNamer() : m_strPrefix(kTempPrefix + std::to_string(::getpid()) + "-") {}

std::string CTempNamer::Next()
{
    return m_strPrefix + std::to_string(++m_nCounter);
}

bool IsLeftoverTempName(const std::string& name)
{
    const std::string prefix = kTempPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string::size_type position = prefix.size();
    unsigned long long pid = 0;
    unsigned long long counter = 0;
    if (!ReadNumber(name, &position, &pid) || position >= name.size() || name[position++] != '-' ||
        !ReadNumber(name, &position, &counter) || position != name.size())
        return false;
    // This process lists a folder before it writes into it, so a name with its own number is an older one.
    if (pid == static_cast<unsigned long long>(::getpid()))
        return true;
    return pid > 0x3FFFFFFF || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}
