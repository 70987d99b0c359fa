#include "platform/Trash.h"

#include <cstdlib>
#include <fcntl.h>

#include "platform/CClock.h"
#include "platform/Paths.h"

std::string HomeTrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return WithTrailingSeparator(data) + "Trash";
    const char* home = std::getenv("HOME");
    return WithTrailingSeparator(home != nullptr ? home : "/") + ".local/share/Trash";
}

CTrashed MoveToTrash(const std::string& path, const std::string& homeTrash, const CClock& clock)
{
    return MoveToTrashAt(AT_FDCWD, path, path, homeTrash, clock);
}

CTrashed MoveToTrashAt(int dirFd, const std::string& name, const std::string& path, const std::string& homeTrash,
                       const CClock& clock)
{
    return CTrashBin(homeTrash, clock).MoveAt(dirFd, name, path);
}

int MakeTrashFor(const std::string& path, const std::string& homeTrash)
{
    const CSystemClock clock;
    return CTrashBin(homeTrash, clock).PrepareFor(path);
}
