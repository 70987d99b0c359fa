#pragma once

#include <string>

#include "platform/CSystemCalls.h"

// An entry of a source or a copy: open at a descriptor, or by its name in a folder, then never followed;
// reached through the calls of the side it is on.
struct CEntryRef
{
    int nFd = -1;
    int nDirFd = -1;
    const char* pszName = nullptr;
    CSystemCalls* pCalls = nullptr;

    static CEntryRef Open(int fd, CSystemCalls& calls) { return {fd, -1, nullptr, &calls}; }
    static CEntryRef Named(int dirFd, const std::string& name, CSystemCalls& calls)
    {
        return {-1, dirFd, name.c_str(), &calls};
    }
    bool IsNamed() const { return pszName != nullptr; }
    CSystemCalls& Calls() const { return *pCalls; }
};
