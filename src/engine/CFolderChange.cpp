#include "engine/CFolderChange.h"

#include <cerrno>
#include <unistd.h>

#include "platform/Folders.h"

CFolderChange::CFolderChange(int baseFd, const std::string& relative) : m_folder(OpenFolderBelow(baseFd, relative))
{
    if (!m_folder.IsOpen() || ::fstat(m_folder.Get(), &m_before) != 0) {
        m_nError = errno;
        m_folder.Reset();
        return;
    }
    m_bOpenedUp = ::geteuid() != 0 && (m_before.st_mode & S_IWUSR) == 0 &&
                  ::fchmod(m_folder.Get(), (m_before.st_mode & 07777) | S_IWUSR | S_IXUSR) == 0;
}

CFolderChange::~CFolderChange()
{
    if (!m_folder.IsOpen())
        return;
    if (m_bOpenedUp)
        ::fchmod(m_folder.Get(), m_before.st_mode & 07777);
    const timespec times[2] = {m_before.st_atim, m_before.st_mtim};
    ::futimens(m_folder.Get(), times);
}
