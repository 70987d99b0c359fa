#pragma once

#include <string>
#include <sys/stat.h>

#include "platform/CFd.h"
#include "platform/CSystemCalls.h"

// A folder of the copy opened for a late change (a removal, a swap): made writable for its owner for the
// time it takes, and given back its mode and times afterwards, since they are the source's.
class CFolderChange
{
public:
    CFolderChange(CSystemCalls& calls, int baseFd, const std::string& relative);
    ~CFolderChange();
    CFolderChange(const CFolderChange&) = delete;
    CFolderChange& operator=(const CFolderChange&) = delete;

    int Fd() const { return m_folder.Get(); }
    int Error() const { return m_nError; }

private:
    CSystemCalls& m_calls;
    CFd m_folder;
    struct stat m_before = {};
    bool m_bOpenedUp = false;
    int m_nError = 0;
};
