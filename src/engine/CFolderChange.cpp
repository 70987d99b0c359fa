/*
 * Opens a folder below baseFd and records its stat. For a non-root user lacking owner write
 * permission, it adds owner write and search. The destructor puts back the recorded mode and
 * times.
 */
#include "engine/CFolderChange.h"

#include <cerrno>
#include <unistd.h>

#include "platform/Folders.h"

CFolderChange::CFolderChange(CSystemCalls& calls, int baseFd, const std::string& relative)
    : m_calls(calls), m_folder(OpenFolderBelow(baseFd, relative, calls), calls)
{
    if (!m_folder.IsOpen() || m_calls.Fstat(m_folder.Get(), &m_before) != 0) {
        m_nError = errno;
        // Closing the folder on failure leaves the destructor nothing to undo.
        m_folder.Reset();
        return;
    }
    // Root is skipped because it can write regardless of the mode bits.
    m_bOpenedUp = ::geteuid() != 0 && (m_before.st_mode & S_IWUSR) == 0 &&
                  m_calls.Fchmod(m_folder.Get(), (m_before.st_mode & 07777) | S_IWUSR | S_IXUSR) == 0;
}

CFolderChange::~CFolderChange()
{
    if (!m_folder.IsOpen())
        return;
    if (m_bOpenedUp)
        m_calls.Fchmod(m_folder.Get(), m_before.st_mode & 07777);
    // Times are set last, after the mode change, so the recorded times are the ones that remain.
    const timespec times[2] = {m_before.st_atim, m_before.st_mtim};
    m_calls.Futimens(m_folder.Get(), times);
}
