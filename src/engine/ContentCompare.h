#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Difference.h"
#include "engine/EntryRef.h"

// Opens the named file to read it, leaving its access time alone where the process may. Returns the
// descriptor or -1 with errno set.
int OpenForReading(const CEntryRef& file);

// Compares the bytes of two files of one size, read in large blocks; nothing is written.
class CContentCompare
{
public:
    // progress is told of each block read, with the bytes read so far in all files.
    explicit CContentCompare(const std::function<void(const std::string& path, std::uint64_t bytes)>& progress);

    // The files open at originalFd and copyFd, from where they are: adds a "content" difference at the first
    // block that differs, or "unreadable".
    void Compare(const CEntryRef& original, const CEntryRef& copy, const std::string& path,
                 std::vector<CDifference>& differences);

private:
    const std::function<void(const std::string&, std::uint64_t)>& m_progress;
    std::unique_ptr<char[]> m_pOriginalBlock;
    std::unique_ptr<char[]> m_pCopyBlock;
    std::uint64_t m_nBytes = 0;
};
