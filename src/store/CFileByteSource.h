#pragma once

#include <memory>
#include <string>

#include "platform/CFd.h"
#include "store/ArchiveCoding.h"

// Reads a data file front to back through one buffer. The file's size, taken when it is opened,
// is what Remaining() counts down from.
class CFileByteSource final : public CByteSource
{
public:
    // Opens the file for reading; on failure returns null with the cause (an errno value) in *error.
    static std::unique_ptr<CFileByteSource> Open(const std::string& path, int* error);

    CFileByteSource(const CFileByteSource&) = delete;
    CFileByteSource& operator=(const CFileByteSource&) = delete;

    // Throws CFileError when the system reports a read error.
    bool ReadExact(char* dst, std::size_t n) override;
    std::uint64_t Remaining() const override { return m_nRemaining; }

private:
    CFileByteSource(std::string path, CFd fd, std::uint64_t size);

    static constexpr std::size_t kBufferSize = 64 * 1024;

    std::string m_strPath;
    CFd m_fd;
    std::uint64_t m_nRemaining;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_nBufferStart = 0;
    std::size_t m_nBufferEnd = 0;
};
