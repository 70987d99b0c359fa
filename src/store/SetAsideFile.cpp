#include "store/SetAsideFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/CClock.h"
#include "store/CDataFileError.h"

namespace {

// rename() that fails with EEXIST instead of replacing the target.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // The file system cannot rename without replacing; look first instead.
    if (::access(to.c_str(), F_OK) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

void SetAsideUnreadableFile(const std::string& path, const CLocalTime& now)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.nYear, now.nMonth, now.nDay, now.nHour,
                  now.nMinute, now.nSecond);
    const std::string stem = path + ".unreadable-" + stamp;
    for (int attempt = 1;; ++attempt) {
        const int error = RenameNoReplace(path, attempt == 1 ? stem : stem + "-" + std::to_string(attempt));
        if (error == 0 || error == ENOENT)
            return;
        if (error != EEXIST)
            throw CFileError::FromErrno(error, path);
    }
}
