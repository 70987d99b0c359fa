#include "platform/CRunRecord.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/XdgFolders.h"

namespace {

// A record of a killed run is kept this long; its leftovers are then kept for good, never swept.
constexpr std::time_t kKeptSeconds = 366L * 24 * 3600;

std::string NewId()
{
    unsigned char bytes[8] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break;
    }
    if (got < sizeof bytes) { // no random source: time and process still part this run from any other
        const unsigned long long mix = static_cast<unsigned long long>(std::time(nullptr)) * 1000003ULL ^
                                       static_cast<unsigned long long>(::getpid()) << 20 ^
                                       reinterpret_cast<std::uintptr_t>(&got);
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(mix >> (8 * i));
    }
    char text[17];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return std::string(text, 16);
}

// Records of runs killed long ago go; a record still locked is a live run's.
void PruneOldRecords(int folderFd)
{
    int error = 0;
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : ListFolderNames(folderFd, &error)) {
        struct stat st = {};
        if (!CRunRecord::IsRunId(name) || ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || now - st.st_mtim.tv_sec < kKeptSeconds)
            continue;
        const CFd record(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (record.IsOpen() && ::flock(record.Get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, name.c_str(), 0);
    }
}

} // namespace

std::string RunRecordsFolder()
{
    return XdgFolder("XDG_STATE_HOME", ".local/state/") + "zephyrcask/runs";
}

CRunRecord::CRunRecord() : m_strFolder(RunRecordsFolder()), m_strId(NewId())
{
    // A run that cannot record itself still runs; what a kill leaves of it is then kept, never swept.
    if (CreateFolderPath(m_strFolder, 0700) != 0)
        return;
    const CFd folder(OpenFolder(m_strFolder));
    if (!folder.IsOpen())
        return;
    PruneOldRecords(folder.Get());
    m_lock.Reset(::openat(folder.Get(), m_strId.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (m_lock.IsOpen() && ::flock(m_lock.Get(), LOCK_EX | LOCK_NB) != 0)
        m_lock.Reset();
    if (m_lock.IsOpen()) {
        const std::string text = "pid " + std::to_string(::getpid()) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(m_lock.Get(), text.data(), text.size());
    }
}

CRunRecord::~CRunRecord()
{
    if (m_lock.IsOpen() && m_bLeftNothing)
        ::unlink((m_strFolder + "/" + m_strId).c_str());
}

bool RunHasEnded(const std::string& id)
{
    if (!CRunRecord::IsRunId(id))
        return false;
    // A record nobody holds locked is a dead run's.
    const CFd record(::open((RunRecordsFolder() + "/" + id).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return record.IsOpen() && ::flock(record.Get(), LOCK_SH | LOCK_NB) == 0;
}

bool CRunRecord::IsRunId(const std::string& text)
{
    if (text.size() != 16)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}
