/*
 * Compares two open files block by block and records the first mismatch or read error as a
 * difference.
 */
#include "engine/ContentCompare.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "platform/Folders.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;

// Reads a whole block, or what is left of the file; -1 on an error.
ssize_t ReadBlock(const CEntryRef& file, char* buffer)
{
    std::size_t got = 0;
    // Reads until the block is full or the file ends, so both files are cut into blocks at the
    // same offsets even when read returns less.
    while (got < kBlock) {
        const ssize_t n = file.Calls().Read(file.nFd, buffer + got, kBlock - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

} // namespace

int OpenForReading(const CEntryRef& file)
{
    return OpenLeavingAccessTime(file.nDirFd, file.pszName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, file.Calls());
}

CContentCompare::CContentCompare(const std::function<void(const std::string&, std::uint64_t)>& progress)
    : m_progress(progress), m_pOriginalBlock(new char[kBlock]), m_pCopyBlock(new char[kBlock])
{
}

void CContentCompare::Compare(const CEntryRef& original, const CEntryRef& copy, const std::string& path,
                              std::vector<CDifference>& differences)
{
    for (std::uint64_t offset = 0;;) {
        const ssize_t gotA = ReadBlock(original, m_pOriginalBlock.get());
        // The copy is read only after the original's read succeeded, so errno still tells of the
        // read that failed.
        const ssize_t gotB = gotA < 0 ? -1 : ReadBlock(copy, m_pCopyBlock.get());
        if (gotA < 0 || gotB < 0) {
            differences.push_back({"unreadable", path, std::strerror(errno)});
            return;
        }
        if (gotA != gotB ||
            std::memcmp(m_pOriginalBlock.get(), m_pCopyBlock.get(), static_cast<std::size_t>(gotA)) != 0) {
            // offset is where this block starts: with 1 MiB blocks, a first mismatch in the third
            // block gives byte 2097152.
            differences.push_back({"content", path, "differs in the block at byte " + std::to_string(offset)});
            return;
        }
        // m_nBytes keeps counting across every Compare on this object; the final empty read ends
        // the loop after one last report.
        m_nBytes += static_cast<std::uint64_t>(gotA);
        m_progress(path, m_nBytes);
        if (gotA == 0)
            return;
        offset += static_cast<std::uint64_t>(gotA);
    }
}
