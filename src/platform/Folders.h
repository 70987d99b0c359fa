#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/CSystemCalls.h"

// Folder access through descriptors, never through a symbolic link, with errors as values; through the
// calls of the side the folder is on (the local drive's unless told).

// openat, with O_NOATIME where the process may ask for it (its own entries, or as root): a backup, a plan
// or a check leaves no trace on what it only reads. Returns the descriptor or -1 with errno set.
int OpenLeavingAccessTime(int dirFd, const char* name, int flags, CSystemCalls& calls = SystemCalls());

// Opens the folder at path for listing, links on the way followed. Returns the descriptor or -1 with
// errno set.
int OpenFolder(const std::string& path, CSystemCalls& calls = SystemCalls());

// Opens the folder name inside dirFd for reading; a link there is not followed. Returns the descriptor
// or -1 with errno set.
int OpenFolderAt(int dirFd, const std::string& name, CSystemCalls& calls = SystemCalls());

// The names in a folder, from its first, without "." and "..".
std::vector<std::string> ListFolderNames(int folderFd, int* error, CSystemCalls& calls = SystemCalls());
// The same names handed to visit one by one as they are read, for a caller that keeps few of them.
// Returns 0 or errno.
int ForEachFolderName(int folderFd, const std::function<void(const char*)>& visit,
                      CSystemCalls& calls = SystemCalls());

// The target of the link name inside dirFd.
std::string ReadLinkAt(int dirFd, const std::string& name, int* error, CSystemCalls& calls = SystemCalls());

// Reopens the folder above the one open at childFd, and checks that it is still the folder it was
// (expected): a deep walk closes descriptors on its way down and takes them up again this way. Returns
// the descriptor or -1 with errno set (ESTALE when the folder above is another one now).
int ReopenParentFolder(int childFd, const struct stat& expected, CSystemCalls& calls = SystemCalls());

// Opens the folder reached from baseFd through relative ("a/b/c"; empty for baseFd itself), one
// component at a time and never through a link. Returns the descriptor or -1 with errno set.
int OpenFolderBelow(int baseFd, const std::string& relative, CSystemCalls& calls = SystemCalls());

// Whether two stats describe the same entry on disk.
inline bool IsSameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
