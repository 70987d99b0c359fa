/*
 * Mounts a tmpfs of the given byte size in a temporary folder so tests can run out of space. A
 * failed mount is recorded in m_strProblem rather than thrown.
 */
#include "support/CSmallDrive.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

CSmallDrive::CSmallDrive(std::size_t bytes) : m_strPath(m_folder.Path("drive"))
{
    ::mkdir(m_strPath.c_str(), 0700);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // Needs mount rights; without them, the reason is kept.
    if (::mount("zephyrcask-test", m_strPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        m_strProblem = std::string("cannot mount a small drive here: ") + std::strerror(errno);
}

CSmallDrive::~CSmallDrive()
{
    // Unmounts only what was mounted, detaching lazily even while it is busy.
    if (m_strProblem.empty())
        ::umount2(m_strPath.c_str(), MNT_DETACH);
}
