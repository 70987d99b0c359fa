#include "platform/NameList.h"

#include <algorithm>

#include "platform/Folders.h"

void CNameList::Add(std::string_view name)
{
    m_starts.push_back(static_cast<std::uint32_t>(m_pChars->size()));
    m_pChars->append(name);
    m_pChars->push_back('\0');
}

std::string_view CNameList::operator[](std::size_t index) const
{
    return std::string_view(m_pChars->data() + m_starts[index]);
}

void CNameList::Sort()
{
    std::sort(m_starts.begin(), m_starts.end(), [this](std::uint32_t a, std::uint32_t b) {
        return std::string_view(m_pChars->data() + a) < std::string_view(m_pChars->data() + b);
    });
}

bool CNameList::Holds(std::string_view name) const
{
    return std::any_of(m_starts.begin(), m_starts.end(),
                       [&](std::uint32_t start) { return std::string_view(m_pChars->data() + start) == name; });
}

CNameList CNameList::TakeFrom(std::size_t first)
{
    first = std::min(first, m_starts.size());
    CNameList taken;
    taken.m_pChars = m_pChars;
    taken.m_starts.assign(m_starts.begin() + static_cast<std::ptrdiff_t>(first), m_starts.end());
    m_starts.resize(first);
    m_starts.shrink_to_fit();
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
        names.m_pChars->reserve(static_cast<std::size_t>(std::min(sizeHint, kMostToTakeAtOnce)));
        names.m_starts.reserve(static_cast<std::size_t>(std::min(sizeHint, kMostToTakeAtOnce) / 20));
    }
    bool ended = false;
    *error = ReadMoreNames(folderFd, SIZE_MAX, &names, &ended, calls);
    return names;
}

int ReadMoreNames(int folderFd, std::size_t wanted, CNameList* names, bool* ended, CSystemCalls& calls)
{
    return calls.ReadNamesOn(folderFd, wanted, [names](const char* name) { names->Add(name); }, ended);
}
