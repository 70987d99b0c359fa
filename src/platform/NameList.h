#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CSystemCalls.h"

// The names of a folder packed in one buffer, each with its end marked: a few bytes beyond the name
// itself per entry, where a list of strings costs tens, so that a folder of a million entries fits in
// little memory. A part taken out of a list shares its buffer: a folder handed out in parts to several
// walkers is held once.
class CNameList
{
public:
    // Only while the list is made, before a part is taken out of it.
    void Add(std::string_view name);
    // Hands visit each name, in list order.
    template <class Visit> void ForEach(Visit visit) const
    {
        for (const std::uint32_t start : m_starts)
            visit(std::string_view(m_pChars->data() + start));
    }
    std::size_t size() const { return m_starts.size(); }
    bool empty() const { return m_starts.empty(); }
    // Valid until the next Add.
    std::string_view operator[](std::size_t index) const;

    // Puts the names in byte order.
    void Sort();
    // Whether the list holds name, in whatever order it is: a look at each name.
    bool Holds(std::string_view name) const;
    // Takes out the names leaveOut picks; the others keep their order.
    template <class Predicate> void RemoveIf(Predicate leaveOut)
    {
        std::erase_if(m_starts, [&](std::uint32_t start) { return leaveOut(std::string_view(m_pChars->data() + start)); });
    }
    // Moves the names from index first on into a list of their own, sharing this one's buffer; this one
    // keeps those before.
    CNameList TakeFrom(std::size_t first);

private:
    friend CNameList ReadFolderNames(int folderFd, std::uint64_t sizeHint, int* error, CSystemCalls& calls);
    friend int ReadMoreNames(int folderFd, std::size_t wanted, CNameList* names, bool* ended, CSystemCalls& calls);

    std::shared_ptr<std::string> m_pChars = std::make_shared<std::string>(); // every name followed by '\0'
    std::vector<std::uint32_t> m_starts; // where each name of this list starts in *m_pChars, in list order
};

// The names in a folder just opened (read once from its start), without "." and "..". sizeHint is the
// folder's own size (st_size), which on most file systems grows with its entries: room for the names is
// taken at once, not doubled step by step with every name copied each time.
CNameList ReadFolderNames(int folderFd, std::uint64_t sizeHint, int* error, CSystemCalls& calls = SystemCalls());
// Reads on in a folder's names from where its last read stopped, adding them to names, until at least
// wanted more are there or the folder ended (then *ended). Returns 0 or errno.
int ReadMoreNames(int folderFd, std::size_t wanted, CNameList* names, bool* ended, CSystemCalls& calls = SystemCalls());
