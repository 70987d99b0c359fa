#include "engine/CVersionRun.h"

#include <cerrno>
#include <fcntl.h>

#include "engine/VersionHistory.h"
#include "engine/VersionStamp.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

constexpr mode_t kFolderMode = 0700;

// Opens the folder name in dirFd, made first when it is not there. -1 with errno set.
int OpenMadeFolder(CSystemCalls& calls, int dirFd, const std::string& name)
{
    if (calls.MkdirAt(dirFd, name.c_str(), kFolderMode) != 0 && errno != EEXIST)
        return -1;
    return OpenFolderAt(dirFd, name, calls);
}

} // namespace

CVersionRun::CVersionRun(CSystemCalls& calls, std::string copyPath, std::time_t when)
    : m_calls(calls), m_strCopyPath(std::move(copyPath)), m_nStart(when)
{
}

std::string CVersionRun::Stamp() const
{
    return m_strStamp;
}

int CVersionRun::Reserve()
{
    if (!m_strStamp.empty())
        return 0;
    if (const int error = CreateFolderPath(VersionsFolderOf(m_strCopyPath), kFolderMode, m_calls); error != 0)
        return error;
    m_versions.Reset(OpenFolder(VersionsFolderOf(m_strCopyPath), m_calls), m_calls);
    if (!m_versions.IsOpen())
        return errno;
    // The record is made first and never shared: whoever made it owns the stamp, even if its folder is
    // not made yet.
    for (std::time_t when = m_nStart;; ++when) {
        const std::string stamp = VersionStampOf(when);
        const std::string recordName = VersionRecordNameOf(stamp);
        const int fd = m_calls.OpenAt(m_versions.Get(), recordName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                      0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        m_calls.Close(fd);
        m_strStamp = stamp;
        return m_record.Start(m_calls, m_versions.Get(), recordName);
    }
}

std::string CVersionRun::RelativeOf(const std::string& path) const
{
    // Below the folder the copy is in: the copy's own name comes first, so that the copy itself (a file
    // item's, or a folder that became a file) has a place among the versions too.
    const std::string folder = ParentFolder(m_strCopyPath);
    return path.substr(std::min(path.size(), folder.size() + (EndsWithSeparator(folder) ? 0 : 1)));
}

int CVersionRun::FolderFor(const std::string& relative, CFd* folder)
{
    {
        const std::lock_guard lock(m_mutex);
        if (const int error = Reserve(); error != 0)
            return error;
        if (!m_bFolderMade) {
            if (m_calls.MkdirAt(m_versions.Get(), m_strStamp.c_str(), kFolderMode) != 0 && errno != EEXIST)
                return errno;
            m_bFolderMade = true;
        }
    }
    folder->Reset(OpenFolderAt(m_versions.Get(), m_strStamp, m_calls), m_calls);
    // The folders above the entry, as they are below the item; two threads may make one at once.
    for (std::string::size_type start = 0; folder->IsOpen();) {
        const std::string::size_type end = relative.find(kSeparator, start);
        if (end == std::string::npos)
            return 0;
        folder->Reset(OpenMadeFolder(m_calls, folder->Get(), relative.substr(start, end - start)));
        start = end + 1;
    }
    return errno;
}

int CVersionRun::WithRoom(const std::function<int()>& step)
{
    int error = step();
    while ((error == ENOSPC || error == EDQUOT) && MakeRoom())
        error = step();
    return error;
}

int CVersionRun::SetAside(int dirFd, const std::string& name, const std::string& path)
{
    const std::string relative = RelativeOf(path);
    CFd folder;
    if (const int error = WithRoom([&] { return FolderFor(relative, &folder); }); error != 0)
        return error;
    if (const int error = WithRoom([&] { return m_record.AddSetAside(relative); }); error != 0)
        return error;
    return RenameNoReplaceAt(m_calls, dirFd, name.c_str(), folder.Get(),
                             std::string(LastPathComponent(relative)).c_str());
}

int CVersionRun::Reserved()
{
    const std::lock_guard lock(m_mutex);
    return Reserve();
}

int CVersionRun::AddCreated(const std::string& path)
{
    return WithRoom([&] {
        const int error = Reserved();
        return error != 0 ? error : m_record.AddCreated(RelativeOf(path));
    });
}

int CVersionRun::AddAttributes(const std::string& path, const struct stat& before)
{
    return WithRoom([&] {
        const int error = Reserved();
        return error != 0 ? error : m_record.AddAttributes(RelativeOf(path), before);
    });
}

bool CVersionRun::MakeRoom()
{
    const std::lock_guard lock(m_mutex);
    std::string dropped;
    if (DropOldestVersions(m_calls, m_strCopyPath, &dropped, m_strStamp) != 0 || dropped.empty())
        return false;
    m_dropped.push_back(std::move(dropped));
    return true;
}

std::vector<std::string> CVersionRun::Dropped() const
{
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}

int CVersionRun::End(bool succeeded)
{
    const std::lock_guard lock(m_mutex);
    return m_strStamp.empty() ? 0 : m_record.End(succeeded);
}
