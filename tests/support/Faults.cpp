/*
 * Sets up real faults for tests: a tiny tmpfs mounted over a folder that Fill writes full, a
 * folder made unwritable by a bind mount or by chmod, and child processes run as nobody or with
 * few descriptors. Each class undoes in its destructor only what its flags record as done, and
 * leaves the reason in m_strWhyNot when setup fails. The two child runners share RunInChild, which
 * forks, prepares the child and passes back work's exit status.
 */
#include "support/Faults.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// Runs work in a child process once prepare succeeded there: work's result, or -1 when prepare failed or
// the child did not end normally.
int RunInChild(const std::function<bool()>& prepare, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(prepare() ? work() & 0xFF : 255);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

CSmallTmpfs::CSmallTmpfs(const std::string& folder, int kilobytes) : m_strFolder(folder)
{
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    // Mounting needs root; elsewhere errno gives the reason, such as EPERM.
    if (::mount("zephyrcask-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0)
        m_bMounted = true;
    else
        m_strWhyNot = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
}

CSmallTmpfs::~CSmallTmpfs()
{
    if (m_bMounted)
        ::umount2(m_strFolder.c_str(), MNT_DETACH);
}

void CSmallTmpfs::Fill() const
{
    const int fd = ::open((m_strFolder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(512, 'x');
    // 512-byte blocks fill the bulk quickly; a partial write still returns above 0, so the loop
    // goes on.
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    // Smaller pieces too, until not one byte fits.
    while (fd >= 0 && ::write(fd, "x", 1) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
}

CReadOnlyFolder::CReadOnlyFolder(const std::string& folder) : m_strFolder(folder)
{
    if (::geteuid() != 0) {
        m_bReadOnly = ::chmod(folder.c_str(), 0555) == 0;
        if (!m_bReadOnly)
            m_strWhyNot = std::string("cannot change the folder's permissions: ") + std::strerror(errno);
        return;
    }
    // The folder is bind-mounted onto itself, then that bind is remounted read-only, because Linux
    // ignores MS_RDONLY on the first bind call.
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m_strWhyNot = std::string("cannot bind-mount the folder: ") + std::strerror(errno);
        return;
    }
    m_bMounted = true;
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
        m_bReadOnly = true;
    else
        m_strWhyNot = std::string("cannot remount the folder read-only: ") + std::strerror(errno);
}

CReadOnlyFolder::~CReadOnlyFolder()
{
    if (m_bMounted)
        ::umount2(m_strFolder.c_str(), MNT_DETACH);
    else if (m_bReadOnly)
        ::chmod(m_strFolder.c_str(), 0755);
}

int RunUnprivileged(const std::function<int()>& work)
{
    if (::geteuid() != 0)
        return work();
    // setgroups and setgid come before setuid, because once the uid is nobody the process can no
    // longer change its groups.
    return RunInChild([] { return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; },
                      work);
}

int RunWithFewDescriptors(int limit, const std::function<int()>& work)
{
    return RunInChild(
        [limit] {
            // Soft and hard limits are both set, so work cannot raise the limit back.
            const rlimit few{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            return ::setrlimit(RLIMIT_NOFILE, &few) == 0;
        },
        work);
}

void OpenUpForEveryone(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(folder, fs::perms::all, ignored);
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // Symbolic links are skipped because fs::permissions would follow them out of the folder.
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::all, ignored);
    }
}
