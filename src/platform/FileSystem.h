#pragma once


#include <string>
#include <string_view>

#include "platform/CSystemCalls.h"

// Thin, errno-reporting wrappers over the POSIX calls the store needs. They return 0 or an errno value,
// so each caller decides how a failure reads to the user.

enum class EEntryType
{
    Missing,
    Folder,
    Other
};

// Looks the path itself up (a symbolic link is not followed).
EEntryType GetEntryType(const std::string& path);

// The path with the symbolic links at its end followed, as far as they lead: the entry a save must
// replace so that the links stay. A path that is no link comes back as it is.
std::string FollowLinks(std::string path, CSystemCalls& calls = SystemCalls());

// Opens the folder and closes it again: 0 when it can be opened, or why not (errno).
int TryOpenFolder(const std::string& path);

// What stands at an item's root (its from path or its to path). A symbolic link there is followed,
// since what it leads to is what the person picked.
enum class ERootKind
{
    Missing,
    Folder,
    File,
    BrokenLink // a link whose target is missing
};

struct CRootEntry
{
    ERootKind kind = ERootKind::Missing;
    std::string strPath; // where the entry really is: the link's target when a link led there
    bool bThroughLink = false;
};

CRootEntry LookUpRoot(const std::string& path, CSystemCalls& calls = SystemCalls());

// Creates the folder and any missing parents with this mode (less the umask). Returns 0 or errno.
int CreateFolderPath(const std::string& path, unsigned mode, CSystemCalls& calls = SystemCalls());

// The whole of the file at path, read through calls, into *text. Returns 0 or errno.
int ReadWholeFileAt(CSystemCalls& calls, const std::string& path, std::string* text);

// Writes all of bytes to fd, again after an interruption. Returns 0 or errno.
int WriteAll(CSystemCalls& calls, int fd, std::string_view bytes);

// renameat2 that never replaces what is at to: 0, or errno (EEXIST when something is there). Where the
// file system cannot be asked not to (EINVAL: some FUSE ones), a plain rename once the name is found
// free, which only a writer at that very instant could beat.
int RenameNoReplaceAt(CSystemCalls& calls, int fromDirFd, const char* from, int toDirFd, const char* to);
