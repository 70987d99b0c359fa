#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/SftpAttributes.h"
#include "platform/SftpConnection.h"
#include "platform/ThreadSafety.h"

// A file open on the server through one SFTP handle. Writes go out without waiting for their status, a
// bounded number at a time; the first that fails is kept and returned by every later write, sync and
// close, so that no failure is lost. Reads that follow each other ask for the chunks ahead before they
// are wanted, more the longer the run goes on. One thread at a time uses it; the lock is for a
// descriptor shared by Dup.
class CSftpOpenFile
{
public:
    CSftpOpenFile(CSftpConnection& connection, std::string path, std::string handle);
    // A file never closed is closed on the server without waiting.
    ~CSftpOpenFile();
    CSftpOpenFile(const CSftpOpenFile&) = delete;
    CSftpOpenFile& operator=(const CSftpOpenFile&) = delete;

    const std::string& Path() const { return m_strPath; }

    // As pread, pwrite, read, write and lseek; -1 with errno set on failure.
    ssize_t Pread(void* data, std::size_t size, off_t offset) EXCLUDES(m_mutex);
    ssize_t Pwrite(const void* data, std::size_t size, off_t offset) EXCLUDES(m_mutex);
    ssize_t Read(void* data, std::size_t size) EXCLUDES(m_mutex);
    ssize_t Write(const void* data, std::size_t size) EXCLUDES(m_mutex);
    off_t Seek(off_t offset, int whence) EXCLUDES(m_mutex);
    // These return 0 or errno.
    int Stat(struct stat* st) EXCLUDES(m_mutex);
    int Change(const CSftpChange& change) EXCLUDES(m_mutex);
    // Waits for every write, then asks the server to fsync when it can (fsync@openssh.com); without it,
    // all the server says is that every write reached its file.
    int Sync() EXCLUDES(m_mutex);
    int Close() EXCLUDES(m_mutex);
    // Sync and Close with the flush and the close asked for together: the server answers them in order.
    int SyncAndClose() EXCLUDES(m_mutex);

private:
    struct CPending
    {
        std::uint32_t nTicket;
        off_t nOffset;
        std::size_t nLength;
    };

    ssize_t PreadLocked(void* data, std::size_t size, off_t offset) REQUIRES(m_mutex);
    ssize_t PwriteLocked(const void* data, std::size_t size, off_t offset) REQUIRES(m_mutex);
    int StatLocked(struct stat* st) REQUIRES(m_mutex);
    // Drops what was read ahead and starts again at offset.
    void RestartReading(off_t offset) REQUIRES(m_mutex);
    // Sends reads until those in flight reach past end by the window.
    void ReadAhead(off_t end) REQUIRES(m_mutex);
    // Forgets the reads in flight and asks again from offset when more is wanted, keeping what came.
    void RestartReadsFrom(off_t offset) REQUIRES(m_mutex);
    // Waits for the oldest read in flight and keeps its data. 0 or errno.
    int TakeOldestRead() REQUIRES(m_mutex);
    std::size_t Buffered() const REQUIRES(m_mutex) { return m_strRead.size() - m_nReadUsed; }
    void CollectOldestWrite() REQUIRES(m_mutex);
    // 0 or the first write's failure, once every write has its status.
    int CollectWrites() REQUIRES(m_mutex);
    int CloseHandle() REQUIRES(m_mutex);

    CSftpConnection& m_connection;
    const std::string m_strPath;
    CMutex m_mutex;
    std::string m_strHandle GUARDED_BY(m_mutex);
    off_t m_nPosition GUARDED_BY(m_mutex) = 0;
    std::deque<CPending> m_writes GUARDED_BY(m_mutex);
    int m_nWriteError GUARDED_BY(m_mutex) = 0;
    std::deque<CPending> m_reads GUARDED_BY(m_mutex);
    std::string m_strRead GUARDED_BY(m_mutex); // data read, from m_nReadAt on after the first m_nReadUsed bytes
    std::size_t m_nReadUsed GUARDED_BY(m_mutex) = 0;
    off_t m_nReadAt GUARDED_BY(m_mutex) = -1;      // where the next read in a run would start
    off_t m_nAskedTo GUARDED_BY(m_mutex) = 0;      // where the reads in flight end
    std::size_t m_nWindow GUARDED_BY(m_mutex) = 0; // bytes asked for beyond what the caller wants
    bool m_bEnd GUARDED_BY(m_mutex) = false;       // the server said the file ends at m_nAskedTo
};
