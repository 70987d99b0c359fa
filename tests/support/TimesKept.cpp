/*
 * Records each path's modification time with lstat before change runs, then writes it back with
 * utimensat, leaving access times alone through UTIME_OMIT.
 */
#include "support/TimesKept.h"

#include <fcntl.h>
#include <sys/stat.h>

void KeepingTimes(const std::vector<std::string>& paths, const std::function<void()>& change)
{
    std::vector<timespec> times;
    for (const std::string& path : paths) {
        struct stat st = {};
        ::lstat(path.c_str(), &st);
        times.push_back(st.st_mtim);
    }
    change();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const timespec kept[2] = {{0, UTIME_OMIT}, times[i]};
        ::utimensat(AT_FDCWD, paths[i].c_str(), kept, AT_SYMLINK_NOFOLLOW);
    }
}
