#include "platform/SftpSessions.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/Folders.h"

namespace {

constexpr std::string_view kFolderPrefix = "zephyrcask-ssh-";

// Removes the folders for control sockets that a killed program of ours left behind: ssh removes its
// socket as it ends, so an empty one of ours that is a minute old belongs to nobody (a folder just made
// gets its socket at once).
void SweepLeftFolders()
{
    const CFd tmp(::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!tmp.IsOpen())
        return;
    const std::time_t stale = std::time(nullptr) - 60;
    int error = 0;
    for (const std::string& name : ListFolderNames(tmp.Get(), &error)) {
        struct stat st = {};
        if (name.starts_with(kFolderPrefix) && ::fstatat(tmp.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime < stale)
            ::unlinkat(tmp.Get(), name.c_str(), AT_REMOVEDIR); // fails, as it should, on one not empty
    }
}

// A folder of our own for the control socket. Always below /tmp: the socket's path must stay short
// (107 bytes) and free of spaces and %, which ssh's option parsing would cut or expand.
std::string MakeControlFolder()
{
    SweepLeftFolders();
    char pattern[] = "/tmp/zephyrcask-ssh-XXXXXX";
    return ::mkdtemp(pattern) != nullptr ? std::string(pattern) : std::string();
}

// A number of the calling thread's own, the same for its life: what spreads threads over the sessions.
std::size_t ThreadNumber()
{
    static std::atomic<std::size_t> next{0};
    thread_local const std::size_t number = next++;
    return number;
}

} // namespace

CSftpSessions::CSftpSessions(const CSshTarget& target) : m_target(target), m_strControlFolder(MakeControlFolder())
{
    std::vector<std::string> options;
    // Without a folder for the socket there is one session, as before.
    if (!m_strControlFolder.empty())
        options = {"-o", "ControlMaster=yes", "-o", "ControlPath=" + m_strControlFolder + "/s", "-o",
                   "ControlPersist=no"};
    m_first = std::make_unique<CSftpConnection>(target, options);
}

CSftpSessions::~CSftpSessions()
{
    m_bClosing = true;
    if (m_opener.joinable())
        m_opener.join();
    // The others ride on the first's connection: they end before it.
    for (std::unique_ptr<CSftpConnection>& other : m_others)
        other.reset();
    m_first.reset();
    if (!m_strControlFolder.empty()) {
        ::unlink((m_strControlFolder + "/s").c_str());
        ::rmdir(m_strControlFolder.c_str());
    }
}

CSftpConnection& CSftpSessions::ForThisThread() const
{
    const std::size_t open = m_nOthersOpen.load(std::memory_order_acquire);
    const std::size_t pick = ThreadNumber() % (open + 1);
    return pick == 0 ? *m_first : *m_others[pick - 1];
}

void CSftpSessions::NoteFileWritten()
{
    if (m_nFilesWritten.fetch_add(1) + 1 != kFilesBeforeWidening || m_first->Error() != 0)
        return;
    // No socket: ssh is not OpenSSH's, or could not listen there. Another session would then log in again
    // on its own, perhaps asking for a password a second time; one session does.
    if (m_strControlFolder.empty() || ::access((m_strControlFolder + "/s").c_str(), F_OK) != 0)
        return;
    m_opener = std::thread([this] { OpenOthers(); });
}

void CSftpSessions::OpenOthers()
{
    CSshTarget target = m_target;
    // Should the first's connection be gone, ssh would log in again on its own: never with a question.
    target.bBatchMode = true;
    const std::vector<std::string> options = {"-o", "ControlMaster=no", "-o",
                                              "ControlPath=" + m_strControlFolder + "/s"};
    for (std::size_t index = 0; index < kOthers && !m_bClosing; ++index) {
        auto session = std::make_unique<CSftpConnection>(target, options);
        if (session->Error() != 0)
            return; // the server allows no more; the ones open serve
        m_others[index] = std::move(session);
        m_nOthersOpen.store(index + 1, std::memory_order_release);
    }
}
