#include "store/SetAsideFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CClock.h"
#include "platform/CFd.h"
#include "platform/FileSystem.h"
#include "platform/CSystemCalls.h"
#include "store/CDataFileError.h"

namespace {

// Writes a copy of from at to, which must not exist yet. Returns 0 or errno; a copy that fails is removed.
int CopyToNewFile(const std::string& from, const std::string& to, mode_t mode)
{
    const CFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.IsOpen())
        return errno;
    CFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!out.IsOpen())
        return errno;
    int error = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        if ((error = WriteAll(SystemCalls(), out.Get(), std::string_view(buffer, static_cast<std::size_t>(got)))) != 0)
            break;
    }
    if (error == 0 && SystemCalls().Fsync(out.Get()) != 0)
        error = errno;
    if (const int closed = out.Close(SystemCalls()); closed != 0 && error == 0)
        error = closed;
    if (error != 0)
        ::unlink(to.c_str());
    return error;
}

// Gives the file at path the second name keep, leaving it under path as well where it can.
int KeepUnder(const std::string& path, const std::string& keep)
{
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno;
    // A folder or a device in a data file's place cannot be linked or copied, and no save replaces it
    // while it is there; renaming it keeps it whole.
    if (!S_ISREG(st.st_mode))
        return RenameNoReplaceAt(SystemCalls(), AT_FDCWD, path.c_str(), AT_FDCWD, keep.c_str());
    if (::link(path.c_str(), keep.c_str()) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    // Some file systems have no hard links.
    return CopyToNewFile(path, keep, st.st_mode & 07777);
}

} // namespace

void SetAsideUnreadableFile(const std::string& path, const CLocalTime& now)
{
    const std::string file = FollowLinks(path);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.nYear, now.nMonth, now.nDay, now.nHour,
                  now.nMinute, now.nSecond);
    const std::string stem = file + ".unreadable-" + stamp;
    for (int attempt = 1;; ++attempt) {
        const int error = KeepUnder(file, attempt == 1 ? stem : stem + "-" + std::to_string(attempt));
        if (error == 0 || error == ENOENT)
            return;
        if (error != EEXIST)
            throw CFileError::FromErrno(error, file);
    }
}
