#pragma once

#include <string>
#include <sys/stat.h>

#include "platform/CFd.h"
#include "platform/CSystemCalls.h"

// An entry at a relative path below an open folder: the folder it is in, opened one folder at a time and
// never through a link, and its name. What a copy, its versions or a rebuilt tree hold is reached this
// way, so a link put where a folder was never leads elsewhere.
class CEntryBelow
{
public:
    CEntryBelow(int baseFd, const std::string& relative, CSystemCalls& calls = SystemCalls());

    bool FolderIsOpen() const { return m_folder.IsOpen(); }
    // Why the folder it is in could not be opened; 0 when it is open.
    int FolderError() const { return m_nFolderError; }
    int Folder() const { return m_folder.Get(); }
    const std::string& Name() const { return m_strName; }
    // The entry's own status (a link is not followed); 0 or errno.
    int Stat(struct stat* st) const;
    bool IsThere() const;

private:
    CSystemCalls* m_pCalls;
    std::string m_strName;
    CFd m_folder;
    int m_nFolderError = 0;
};
