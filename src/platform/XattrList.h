#pragma once

#include <string>
#include <vector>

#include "platform/CSystemCalls.h"

// Reading an entry's extended attributes, never through a link at its name, through the calls of its side.

// The names of the attributes of the entry open at fd, or at path when fd is negative (a link there is not
// followed). Returns 0 or errno.
int ListXattrNames(int fd, const char* path, std::vector<std::string>* names, CSystemCalls& calls = SystemCalls());
// The same for the entry name in the folder dirFd (a link there is not followed).
int ListXattrNamesAt(int dirFd, const char* name, std::vector<std::string>* names,
                     CSystemCalls& calls = SystemCalls());

struct CXattr
{
    std::string strName;
    std::string strValue;
};

// Every attribute that the process may read of the entry open at fd, or at path when fd is negative (a link
// there is not followed), in name order; none where the file system keeps none. Returns 0 or errno.
int ReadXattrs(int fd, const char* path, std::vector<CXattr>* xattrs, CSystemCalls& calls = SystemCalls());
