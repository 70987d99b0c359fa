/*
 * Wraps one remote handle for file-like calls under one lock. Writes are split into MaxWrite
 * packets and sent at once, the oldest status being collected whenever more than kWritesInFlight
 * are pending; the first failure is kept in m_nWriteError. Reads that continue where the last
 * ended ask ahead by a window that grows from MaxRead up to kLongestWindow, buffering replies in
 * order; any other offset, or any write, drops the read-ahead. Close and SyncAndClose wait for
 * every write and empty the handle, so the destructor then only forgets what is left.
 */
#include "platform/SftpOpenFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/SftpRequests.h"

namespace {

// Writes in flight at most: enough to keep a long link busy, few enough that a failure stops the copy soon.
constexpr std::size_t kWritesInFlight = 16;
// Bytes asked for ahead of a reader at most.
constexpr std::size_t kLongestWindow = 4 * 1024 * 1024;

// Every request on a handle starts with it.
Sftp::CWriter HandleFields(const std::string& handle)
{
    Sftp::CWriter fields;
    fields.String(handle);
    return fields;
}

} // namespace

CSftpOpenFile::CSftpOpenFile(CSftpConnection& connection, std::string path, std::string handle)
    : m_connection(connection), m_strPath(std::move(path)), m_strHandle(std::move(handle))
{
}

CSftpOpenFile::~CSftpOpenFile()
{
    CMutexLock lock(m_mutex);
    // Replies to the reads and writes still in flight are dropped on arrival, not waited for.
    RestartReading(0);
    for (const CPending& write : m_writes)
        m_connection.Forget(write.nTicket);
    // Empty once Close, SyncAndClose or CloseHandle ran, so the handle is closed only once.
    if (!m_strHandle.empty())
        m_connection.Forget(m_connection.Send(Sftp::kClose, HandleFields(m_strHandle)));
}

ssize_t CSftpOpenFile::Pread(void* data, std::size_t size, off_t offset)
{
    CMutexLock lock(m_mutex);
    return PreadLocked(data, size, offset);
}

ssize_t CSftpOpenFile::Read(void* data, std::size_t size)
{
    CMutexLock lock(m_mutex);
    const ssize_t got = PreadLocked(data, size, m_nPosition);
    // A failed read returns -1 and leaves the position where it was.
    m_nPosition += std::max<ssize_t>(got, 0);
    return got;
}

ssize_t CSftpOpenFile::PreadLocked(void* data, std::size_t size, off_t offset)
{
    // m_nReadAt is -1 at first and after a write or close, so a read at any offset from 0 on
    // restarts the run. Continuing a run, the window doubles with MaxRead at least: with MaxRead
    // 32768 it goes 32768, 65536, 131072 and so on up to 4 MiB.
    if (offset != m_nReadAt)
        RestartReading(offset);
    else
        m_nWindow = std::min(kLongestWindow, std::max<std::size_t>(2 * m_nWindow, m_connection.MaxRead()));
    // Stops short of size only at the end of the file with no read left in flight; the caller then
    // gets fewer bytes, 0 at the end.
    while (Buffered() < size && !(m_bEnd && m_reads.empty())) {
        ReadAhead(offset + static_cast<off_t>(size));
        if (const int error = TakeOldestRead()) {
            // A failure drops what was buffered, so the next call asks again from offset.
            RestartReading(offset);
            errno = error;
            return -1;
        }
    }
    const std::size_t got = std::min(size, Buffered());
    std::memcpy(data, m_strRead.data() + m_nReadUsed, got);
    m_nReadUsed += got;
    m_nReadAt += static_cast<off_t>(got);
    // The used bytes are cut off only once all are used or more than kLongestWindow pile up, so
    // erasing the front of the buffer stays rare.
    if (m_nReadUsed == m_strRead.size() || m_nReadUsed > kLongestWindow) {
        m_strRead.erase(0, m_nReadUsed);
        m_nReadUsed = 0;
    }
    return static_cast<ssize_t>(got);
}

void CSftpOpenFile::RestartReading(off_t offset)
{
    for (const CPending& read : m_reads)
        m_connection.Forget(read.nTicket);
    m_reads.clear();
    m_strRead.clear();
    m_nReadUsed = 0;
    m_nReadAt = offset;
    m_nAskedTo = offset;
    m_nWindow = 0;
    m_bEnd = false;
}

void CSftpOpenFile::ReadAhead(off_t end)
{
    // With end 100000, window 32768 and MaxRead 32768 from 0, until is 132768 and five reads go
    // out, asking up to 163840.
    const off_t until = end + static_cast<off_t>(m_nWindow);
    while (!m_bEnd && m_nAskedTo < until) {
        const std::uint32_t length = m_connection.MaxRead();
        Sftp::CWriter fields = HandleFields(m_strHandle);
        fields.Uint64(static_cast<std::uint64_t>(m_nAskedTo)).Uint32(length);
        m_reads.push_back({m_connection.Send(Sftp::kRead, fields), m_nAskedTo, length});
        m_nAskedTo += length;
    }
}

int CSftpOpenFile::TakeOldestRead()
{
    const CPending read = m_reads.front();
    m_reads.pop_front();
    const CSftpReply reply = m_connection.Collect(read.nTicket);
    std::string bytes;
    // An EOF status is no error here and leaves bytes empty.
    if (const int error = reply.bEof ? 0 : reply.ErrorUnless(Sftp::kData))
        return error;
    if (!reply.bEof && !Sftp::CReader(reply.strBody).String(&bytes))
        return EBADMSG;
    // No data is the end too, whichever way the server says it: asked again, it would say it again.
    if (bytes.empty()) {
        m_bEnd = true;
        RestartReadsFrom(read.nOffset);
        return 0;
    }
    m_strRead += bytes;
    // A short read leaves the reads after it starting at the wrong place: they are asked again.
    if (bytes.size() < read.nLength)
        RestartReadsFrom(read.nOffset + static_cast<off_t>(bytes.size()));
    return 0;
}

void CSftpOpenFile::RestartReadsFrom(off_t offset)
{
    for (const CPending& read : m_reads)
        m_connection.Forget(read.nTicket);
    m_reads.clear();
    m_nAskedTo = offset;
}

ssize_t CSftpOpenFile::Pwrite(const void* data, std::size_t size, off_t offset)
{
    CMutexLock lock(m_mutex);
    return PwriteLocked(data, size, offset);
}

ssize_t CSftpOpenFile::Write(const void* data, std::size_t size)
{
    CMutexLock lock(m_mutex);
    const ssize_t put = PwriteLocked(data, size, m_nPosition);
    m_nPosition += std::max<ssize_t>(put, 0);
    return put;
}

ssize_t CSftpOpenFile::PwriteLocked(const void* data, std::size_t size, off_t offset)
{
    // -1 matches no offset from 0 on, so the next read starts a fresh run.
    RestartReading(-1); // what was read ahead may be what this overwrites
    const auto* bytes = static_cast<const char*>(data);
    // A failure kept from any earlier write stops this one before it sends anything, so once a
    // write fails every later one does.
    for (std::size_t done = 0; m_nWriteError == 0 && done < size;) {
        // 100000 bytes with MaxWrite 32768 go out as three packets of 32768 and one of 1696.
        const std::size_t length = std::min<std::size_t>(size - done, m_connection.MaxWrite());
        const off_t at = offset + static_cast<off_t>(done);
        Sftp::CWriter fields = HandleFields(m_strHandle);
        fields.Uint64(static_cast<std::uint64_t>(at)).String(std::string_view(bytes + done, length));
        m_writes.push_back({m_connection.Send(Sftp::kWrite, fields), at, length});
        done += length;
        while (m_writes.size() > kWritesInFlight)
            CollectOldestWrite();
    }
    if (m_nWriteError != 0) {
        errno = m_nWriteError;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

void CSftpOpenFile::CollectOldestWrite()
{
    const CPending write = m_writes.front();
    m_writes.pop_front();
    const int error = m_connection.Collect(write.nTicket).ErrorUnless(Sftp::kStatus);
    // Only the first failure is kept, passed through NarrowWriteFailure with the path and this
    // write's length.
    if (error != 0 && m_nWriteError == 0)
        m_nWriteError = NarrowWriteFailure(m_connection, error, m_strPath, write.nLength);
}

int CSftpOpenFile::CollectWrites()
{
    while (!m_writes.empty())
        CollectOldestWrite();
    // The failure stays, so a later Sync or Close returns it as well.
    return m_nWriteError;
}

off_t CSftpOpenFile::Seek(off_t offset, int whence)
{
    CMutexLock lock(m_mutex);
    struct stat st = {};
    const bool needsSize = whence == SEEK_END || whence == SEEK_DATA || whence == SEEK_HOLE;
    if (const int error = needsSize ? StatLocked(&st) : 0) {
        errno = error;
        return -1;
    }
    // No holes are known from here: the data runs from wherever it is asked for to the end.
    const bool beyondData = (whence == SEEK_DATA || whence == SEEK_HOLE) && offset >= st.st_size;
    const off_t base = whence == SEEK_CUR ? m_nPosition : whence == SEEK_END ? st.st_size : 0;
    const off_t position = whence == SEEK_HOLE ? st.st_size : base + offset;
    // A whence other than the five handled fails with EINVAL, as does a negative result.
    if (beyondData || position < 0 || (whence != SEEK_SET && whence != SEEK_CUR && !needsSize)) {
        errno = beyondData ? ENXIO : EINVAL;
        return -1;
    }
    m_nPosition = position;
    return position;
}

int CSftpOpenFile::Stat(struct stat* st)
{
    CMutexLock lock(m_mutex);
    return StatLocked(st);
}

int CSftpOpenFile::StatLocked(struct stat* st)
{
    const CSftpReply reply = m_connection.Call(Sftp::kFstat, HandleFields(m_strHandle));
    if (const int error = reply.ErrorUnless(Sftp::kAttrs))
        return error;
    Sftp::CReader reader(reply.strBody);
    return ReadAttributes(reader, st) ? 0 : EBADMSG;
}

int CSftpOpenFile::Change(const CSftpChange& change)
{
    CMutexLock lock(m_mutex);
    Sftp::CWriter fields = HandleFields(m_strHandle);
    WriteAttributes(change, fields);
    return SftpStatusCall(m_connection, Sftp::kFsetstat, fields);
}

int CSftpOpenFile::Sync()
{
    CMutexLock lock(m_mutex);
    if (const int error = CollectWrites())
        return error;
    if (!m_connection.HasExtension("fsync@openssh.com"))
        return 0; // every write has reached the file; the server offers no more than that
    return SftpExtendedStatusCall(m_connection, "fsync@openssh.com", HandleFields(m_strHandle));
}

int CSftpOpenFile::Close()
{
    CMutexLock lock(m_mutex);
    RestartReading(-1);
    const int writeError = CollectWrites();
    // The handle is closed even after a failed write, and that failure is returned in place of the
    // close's.
    const int closeError = CloseHandle();
    return writeError != 0 ? writeError : closeError;
}

int CSftpOpenFile::SyncAndClose()
{
    CMutexLock lock(m_mutex);
    RestartReading(-1);
    if (const int writeError = CollectWrites()) {
        // The close's own result is dropped in favour of the write failure.
        CloseHandle();
        return writeError;
    }
    const Sftp::CWriter handle = HandleFields(m_strHandle);
    const bool syncs = m_connection.HasExtension("fsync@openssh.com");
    // Ticket 0 is never collected: it is only made when the server lacks the extension.
    const std::uint32_t sync = syncs ? m_connection.SendExtended("fsync@openssh.com", handle) : 0;
    // Both requests go out before either reply is awaited, so together they cost one round trip.
    const std::uint32_t close = m_connection.Send(Sftp::kClose, handle);
    const int syncError = syncs ? m_connection.Collect(sync).ErrorUnless(Sftp::kStatus) : 0;
    const int closeError = m_connection.Collect(close).ErrorUnless(Sftp::kStatus);
    // Cleared even on failure, so the destructor sends no second close.
    m_strHandle.clear();
    return syncError != 0 ? syncError : closeError;
}

int CSftpOpenFile::CloseHandle()
{
    const int error = SftpStatusCall(m_connection, Sftp::kClose, HandleFields(m_strHandle));
    // Cleared whatever the status, since a handle the server was asked to close is not used again.
    m_strHandle.clear();
    return error;
}
