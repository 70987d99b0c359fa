#include "platform/NameList.h"

#include <algorithm>

#include "platform/Folders.h"

void CNameList::Add(std::string_view name)
{
    m_starts.push_back(static_cast<std::uint32_t>(m_chars.size()));
    m_chars.append(name);
    m_chars.push_back('\0');
}

std::string_view CNameList::operator[](std::size_t index) const
{
    return std::string_view(m_chars.data() + m_starts[index]);
}

void CNameList::Sort()
{
    std::sort(m_starts.begin(), m_starts.end(), [this](std::uint32_t a, std::uint32_t b) {
        return std::string_view(m_chars.data() + a) < std::string_view(m_chars.data() + b);
    });
}

bool CNameList::Contains(std::string_view name) const
{
    const auto found =
        std::lower_bound(m_starts.begin(), m_starts.end(), name, [this](std::uint32_t start, std::string_view wanted) {
            return std::string_view(m_chars.data() + start) < wanted;
        });
    return found != m_starts.end() && std::string_view(m_chars.data() + *found) == name;
}

CNameList CNameList::TakeFrom(std::size_t first)
{
    CNameList taken;
    for (std::size_t index = first; index < m_starts.size(); ++index)
        taken.Add((*this)[index]);
    m_starts.resize(first);
    return taken;
}

CNameList ReadFolderNames(int folderFd, std::uint64_t sizeHint, int* error, CSystemCalls& calls)
{
    // A folder's entries take some 20 bytes or more of its size each, a name here its length and one.
    // Only a large folder's room is taken at once: a deep walk holds the names of every folder above it.
    constexpr std::uint64_t kLargeFolder = 64 << 10;
    constexpr std::uint64_t kMostToTakeAtOnce = 64 << 20;
    CNameList names;
    if (sizeHint >= kLargeFolder) {
        names.m_chars.reserve(static_cast<std::size_t>(std::min(sizeHint, kMostToTakeAtOnce)));
        names.m_starts.reserve(static_cast<std::size_t>(std::min(sizeHint, kMostToTakeAtOnce) / 20));
    }
    *error = calls.ForEachName(folderFd, [&names](const char* name) { names.Add(name); });
    return names;
}
