#pragma once

#include <string>
#include <vector>

#include "platform/CSystemCalls.h"

// Reading an entry's extended attributes, never through a link at its name, through the calls of its side.

// The names of the attributes of the entry open at fd or, when entry is given, of the entry of that name in
// the folder fd (a link there is not followed). Returns 0 or errno.
int ListXattrNames(int fd, const char* entry, std::vector<std::string>* names, CSystemCalls& calls = SystemCalls());

struct CXattr
{
    std::string strName;
    std::string strValue;
};

// Every attribute that the process may read of the entry open at fd, or named entry in the folder fd (a link
// there is not followed), in name order; none where the file system keeps none. Returns 0 or errno.
int ReadXattrs(int fd, const char* entry, std::vector<CXattr>* xattrs, CSystemCalls& calls = SystemCalls());
