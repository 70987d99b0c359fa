#pragma once

#include <string>

// An entry of a source or a copy: open at a descriptor, or by its name in a folder, then never followed.
struct CEntryRef
{
    int nFd = -1;
    int nDirFd = -1;
    const char* pszName = nullptr;

    static CEntryRef Open(int fd) { return {fd, -1, nullptr}; }
    static CEntryRef Named(int dirFd, const std::string& name) { return {-1, dirFd, name.c_str()}; }
    bool IsNamed() const { return pszName != nullptr; }
};
