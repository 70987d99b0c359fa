/*
 * Reads a file through a fixed buffer for the archive reader. Open records the file's size, which
 * becomes the Remaining() count that bounds every read. ReadExact refills the buffer from the
 * descriptor as it drains, retries interrupted reads and throws CFileError on any other read
 * error.
 */
#include "store/CFileByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "store/CDataFileError.h"

std::unique_ptr<CFileByteSource> CFileByteSource::Open(const std::string& path, int* error)
{
    *error = 0;
    CFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        *error = errno;
        return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        return nullptr;
    }
    // A file that is not regular, such as a pipe, counts as having nothing remaining, so any
    // non-empty read of it fails.
    const std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return std::unique_ptr<CFileByteSource>(new CFileByteSource(path, std::move(fd), size));
}

CFileByteSource::CFileByteSource(std::string path, CFd fd, std::uint64_t size)
    : m_strPath(std::move(path)), m_fd(std::move(fd)), m_nRemaining(size), m_buffer(new char[kBufferSize])
{
}

bool CFileByteSource::ReadExact(char* dst, std::size_t n)
{
    // A request beyond the recorded size fails before anything is read or consumed.
    if (n > m_nRemaining)
        return false;
    while (n > 0) {
        if (m_nBufferStart == m_nBufferEnd) {
            const ssize_t got = ::read(m_fd.Get(), m_buffer.get(), kBufferSize);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw CFileError::FromErrno(errno, m_strPath);
            if (got == 0) {
                m_nRemaining = 0; // the file shrank while it was read
                return false;
            }
            m_nBufferStart = 0;
            m_nBufferEnd = static_cast<std::size_t>(got);
        }
        // A request can span several refills; each pass copies what the buffer holds, up to what
        // is still wanted.
        const std::size_t take = std::min(n, m_nBufferEnd - m_nBufferStart);
        std::memcpy(dst, m_buffer.get() + m_nBufferStart, take);
        m_nBufferStart += take;
        m_nRemaining -= take;
        dst += take;
        n -= take;
    }
    return true;
}
