/*
 * Single-entry trash calls: each builds a fresh CTrashBin from the given home trash and clock, and
 * passes the call through to it.
 */
#include "platform/Trash.h"

#include <fcntl.h>

#include "platform/CClock.h"
#include "platform/XdgFolders.h"

std::string HomeTrashFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share/") + "Trash";
}

CTrashed MoveToTrash(const std::string& path, const std::string& homeTrash, const CClock& clock)
{
    // With AT_FDCWD, path serves both as the name to move and as the original path recorded.
    return MoveToTrashAt(AT_FDCWD, path, path, homeTrash, clock);
}

CTrashed MoveToTrashAt(int dirFd, const std::string& name, const std::string& path, const std::string& homeTrash,
                       const CClock& clock)
{
    return CTrashBin(homeTrash, clock).MoveAt(dirFd, name, path);
}

int MakeTrashFor(const std::string& path, const std::string& homeTrash)
{
    // CTrashBin needs a clock, but preparing a trash takes none from the caller.
    const CSystemClock clock;
    return CTrashBin(homeTrash, clock).PrepareFor(path);
}
