#include "engine/FileContentCopy.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "platform/CSystemCalls.h"

namespace {

struct CRange
{
    off_t nStart;
    off_t nEnd;
};

// The parts of the file that hold data; the whole file when it has no holes or the system cannot say.
std::vector<CRange> DataRanges(CSystemCalls& calls, int fd, off_t size, bool sparse)
{
    if (!sparse)
        return {{0, size}};
    std::vector<CRange> ranges;
    for (off_t position = 0; position < size;) {
        const off_t data = calls.Lseek(fd, position, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // only a hole is left
        const off_t hole = data < 0 ? -1 : calls.Lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            return {{0, size}};
        ranges.push_back({data, std::min(hole, size)});
        position = hole;
    }
    return ranges;
}

class CContentCopier
{
public:
    CContentCopier(CSystemCalls& sourceCalls, CSystemCalls& calls, int sourceFd, int destinationFd, bool inKernel, bool writeBehind,
                   const std::function<bool(std::uint64_t)>& afterChunk)
        : m_sourceCalls(sourceCalls), m_calls(calls), m_sourceFd(sourceFd), m_destinationFd(destinationFd), m_afterChunk(afterChunk), m_bInKernel(inKernel),
          m_bWriteBehind(writeBehind)
    {
    }

    // Copies [start, end). Returns 0 or errno; *reached is where the copy stopped, before end only
    // when the source turned out shorter than it was.
    int CopyRange(off_t start, off_t end, off_t* reached)
    {
        off_t position = start;
        while (position < end) {
            const ssize_t copied =
                CopyChunk(position, static_cast<std::size_t>(std::min<off_t>(end - position, kChunk)));
            if (copied < 0)
                return static_cast<int>(-copied);
            if (copied == 0)
                break;
            // A large file's data starts on its way to the disk chunk by chunk, so that its pages never
            // pile up for the flush at the end of the run. A hint to the local kernel: a descriptor of
            // another side is not its own, and the hint is lost.
            if (m_bWriteBehind)
                ::sync_file_range(m_destinationFd, position, copied, SYNC_FILE_RANGE_WRITE);
            position += copied;
            if (!m_afterChunk(static_cast<std::uint64_t>(copied)))
                return ECANCELED;
        }
        *reached = position;
        return 0;
    }

private:
    static constexpr off_t kChunk = 8 * 1024 * 1024;
    static constexpr std::size_t kBuffer = 1024 * 1024;

    // Bytes copied at position (0 at the source's end), or -errno.
    ssize_t CopyChunk(off_t position, std::size_t want)
    {
        while (m_bInKernel) {
            loff_t in = position;
            loff_t out = position;
            const ssize_t copied = m_calls.CopyFileRange(m_sourceFd, &in, m_destinationFd, &out, want);
            if (copied >= 0)
                return copied;
            if (errno == EINTR)
                continue;
            // EBADF: the source is a descriptor of another side (another machine), not the kernel's to copy.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM &&
                errno != EBADF)
                return -errno;
            m_bInKernel = false; // this pair of file systems cannot; read and write instead
        }
        // One buffer for every file this thread copies: allocating it per file costs more than small copies.
        thread_local const std::unique_ptr<char[]> buffer(new char[kBuffer]);
        ssize_t got;
        do
            got = m_sourceCalls.Pread(m_sourceFd, buffer.get(), std::min(want, kBuffer), position);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return got < 0 ? -errno : 0;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = m_calls.Pwrite(m_destinationFd, buffer.get() + written,
                                           static_cast<std::size_t>(got - written), position + written);
            if (put < 0 && errno != EINTR)
                return -errno;
            written += std::max<ssize_t>(put, 0);
        }
        return got;
    }

    CSystemCalls& m_sourceCalls;
    CSystemCalls& m_calls;
    int m_sourceFd;
    int m_destinationFd;
    const std::function<bool(std::uint64_t)>& m_afterChunk;
    bool m_bInKernel;
    bool m_bWriteBehind;
};

} // namespace

int CopyFileContent(CSystemCalls& sourceCalls, CSystemCalls& calls, int sourceFd, int destinationFd, std::uint64_t size, bool sparse,
                    const std::function<bool(std::uint64_t)>& afterChunk)
{
    // A small file is copied faster through a buffer than in the kernel, where a large one gains.
    constexpr std::uint64_t kInKernelFrom = 256 * 1024;
    constexpr std::uint64_t kWriteBehindFrom = 64 * 1024 * 1024;
    CContentCopier copier(sourceCalls, calls, sourceFd, destinationFd, size >= kInKernelFrom, size >= kWriteBehindFrom, afterChunk);
    auto length = static_cast<off_t>(size);
    off_t written = 0;
    for (const CRange& range : DataRanges(sourceCalls, sourceFd, length, sparse)) {
        off_t reached = range.nEnd;
        if (const int error = copier.CopyRange(range.nStart, range.nEnd, &reached); error != 0)
            return error;
        written = reached;
        if (reached < range.nEnd) {
            length = reached;
            break;
        }
    }
    // A trailing hole, or a source that shrank, needs the length set; a plain copy already has it.
    if (written == length)
        return 0;
    return calls.Ftruncate(destinationFd, length) == 0 ? 0 : errno;
}
