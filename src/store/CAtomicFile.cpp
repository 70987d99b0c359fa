#include "store/CAtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/CSystemCalls.h"
#include "store/CDataFileError.h"

namespace {

// Opens a new file beside the target under a name nobody else uses, readable and writable as a newly
// created target would be (the process umask applies).
int CreateTempBeside(CSystemCalls& calls, const std::string& path, std::string* tempPath)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string stem =
        WithTrailingSeparator(ParentFolder(path)) + CAtomicFile::TempNamePrefix(LastPathComponent(path));
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempPath = stem + std::to_string(random() % 1000000000);
        const int fd = calls.OpenAt(AT_FDCWD, tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

CAtomicFile::CAtomicFile(const std::string& path, CSystemCalls& calls)
    : m_calls(calls), m_strPath(FollowLinks(path, calls))
{
    // A data file is always named with its folder; a bare name comes from an empty database folder
    // path and would land wherever the program happened to be started.
    if (path.find(kSeparator) == std::string::npos)
        throw CFileError(EFileErrorCause::BadPath, path);
    m_fd = CreateTempBeside(m_calls, m_strPath, &m_strTempPath);
    if (m_fd < 0)
        throw CFileError::FromErrno(errno, m_strPath);
    // A replaced file keeps the access rights it had.
    struct stat old = {};
    if (m_calls.FstatAt(AT_FDCWD, m_strPath.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode))
        m_calls.Fchmod(m_fd, old.st_mode & 07777);
}

CAtomicFile::~CAtomicFile()
{
    Discard();
}

std::string CAtomicFile::TempNamePrefix(std::string_view fileName)
{
    return "." + std::string(fileName) + ".tmp-";
}

void CAtomicFile::Write(std::string_view bytes)
{
    if (const int error = WriteAll(m_calls, m_fd, bytes); error != 0)
        Fail(error);
}

void CAtomicFile::Commit()
{
    if (m_calls.Fsync(m_fd) != 0)
        Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (m_calls.Close(fd) != 0)
        Fail(errno);
    if (m_calls.RenameAt(AT_FDCWD, m_strTempPath.c_str(), AT_FDCWD, m_strPath.c_str(), 0) != 0)
        Fail(errno);
    m_strTempPath.clear();
    // Make the rename itself durable; a folder that cannot be synced does not undo a finished save.
    if (const CFd folder(OpenFolder(ParentFolder(m_strPath), m_calls), m_calls); folder.IsOpen())
        m_calls.Fsync(folder.Get());
}

void CAtomicFile::Discard()
{
    if (m_fd >= 0)
        m_calls.Close(m_fd);
    m_fd = -1;
    if (!m_strTempPath.empty())
        m_calls.UnlinkAt(AT_FDCWD, m_strTempPath.c_str(), 0);
    m_strTempPath.clear();
}

void CAtomicFile::Fail(int error)
{
    Discard();
    throw CFileError::FromErrno(error, m_strPath);
}
