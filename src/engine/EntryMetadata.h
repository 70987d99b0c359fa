#pragma once

#include <string>
#include <sys/stat.h>

// Gives an entry of a copy what its source has beside its content: the owner (when run as root), the
// mode and the times, in that order, since a change of owner clears the setuid and setgid bits. Only
// what differs from now (the entry as it is) is set, so an unchanged entry is not written to. Best
// effort, as with cp -a: a file system without owners or modes (FAT) still gets the contents.

// The entry open at fd.
void CopyMetadataTo(int fd, const struct stat& now, const struct stat& source, bool asRoot);
// The entry name in the folder dirFd, never through a link (a link gets its own owner and times).
void CopyMetadataAt(int dirFd, const std::string& name, const struct stat& now, const struct stat& source, bool asRoot);
