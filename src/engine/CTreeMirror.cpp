#include "engine/CTreeMirror.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <set>
#include <stdio.h>
#include <string.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "engine/FileContentCopy.h"
#include "engine/RemoveTree.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace {

constexpr unsigned kNewFolderMode = 0777;

// Closes a descriptor when it goes out of scope.
class CFd
{
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes now, reporting the error a late write may have left.
    int Close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// The folder a path lies in, and its own name there ("/" is "." in "/").
std::pair<std::string, std::string> SplitPath(std::string path)
{
    while (path.size() > 1 && EndsWithSeparator(path))
        path.pop_back();
    if (path == "/")
        return {"/", "."};
    return {ParentFolder(path), std::string(LastPathComponent(path))};
}

std::string Join(const std::string& folder, const std::string& name)
{
    return EndsWithSeparator(folder) ? folder + name : folder + kSeparator + name;
}

// File systems that keep modification times in 2-second steps (FAT, exFAT).
bool HasCoarseTimes(int fd)
{
    struct statfs info
    {
    };
    return ::fstatfs(fd, &info) == 0 && (info.f_type == 0x4d44 || info.f_type == 0x2011BAB0);
}

// The names in a folder opened just before (read from its start, once): getdents64 straight on the
// descriptor, without the duplicate descriptor and the extra calls that a DIR stream costs per folder.
std::vector<std::string> ListNames(int folderFd, int* error)
{
    struct CDirent64
    {
        std::uint64_t nInode;
        std::int64_t nOffset;
        unsigned short nLength;
        unsigned char nType;
        char szName[1];
    };
    alignas(CDirent64) char buffer[32 * 1024];
    std::vector<std::string> names;
    *error = 0;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folderFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            *error = got < 0 ? errno : 0;
            return names;
        }
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const CDirent64*>(buffer + offset);
            if (::strcmp(entry->szName, ".") != 0 && ::strcmp(entry->szName, "..") != 0)
                names.emplace_back(entry->szName);
            offset += entry->nLength;
        }
    }
}

std::string ReadLinkAt(int dirFd, const std::string& name, int* error)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(dirFd, name.c_str(), target.data(), target.size());
        if (length < 0) {
            *error = errno;
            return {};
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            *error = 0;
            return target;
        }
        target.resize(target.size() * 2);
    }
}

} // namespace

CTreeMirror::CTreeMirror(CCopyMonitor& monitor)
    : m_monitor(monitor), m_bAsRoot(::geteuid() == 0), m_strTempPrefix(".zc-tmp-" + std::to_string(::getpid()) + "-")
{
}

CMirrorResult CTreeMirror::Mirror(const std::string& sourcePath, const std::string& destinationPath)
{
    const auto [sourceFolder, sourceName] = SplitPath(sourcePath);
    const auto [destinationFolder, destinationName] = SplitPath(destinationPath);
    const std::string source = Join(sourceFolder, sourceName);
    const std::string destination = Join(destinationFolder, destinationName);
    const CFd sourceDir(::open(sourceFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat sourceStat = {};
    if (!sourceDir.IsOpen() || ::fstatat(sourceDir.Get(), sourceName.c_str(), &sourceStat, AT_SYMLINK_NOFOLLOW) != 0) {
        FailSource(errno, source);
        return m_result;
    }
    if (const int error = CreateFolderPath(destinationFolder, kNewFolderMode); error != 0) {
        Fail(error, destination);
        return m_result;
    }
    const CFd destinationDir(::open(destinationFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!destinationDir.IsOpen()) {
        Fail(errno, destination);
        return m_result;
    }
    m_bCoarseTimes = HasCoarseTimes(destinationDir.Get());
    if (m_monitor.WantsTotals())
        CountTree(sourceDir.Get(), sourceName, sourceStat);
    m_monitor.OnProgress(m_progress);

    MirrorEntry({sourceDir.Get(), sourceName, source}, sourceStat,
                {destinationDir.Get(), destinationName, destination});
    if (!m_bSourceIncomplete && !m_bCancelled)
        RemoveStaleEntries(destination);
    return m_result;
}

void CTreeMirror::CountTree(int dirFd, const std::string& name, const struct stat& st)
{
    if (S_ISREG(st.st_mode)) {
        ++m_progress.nFilesTotal;
        m_progress.nBytesTotal += static_cast<std::uint64_t>(st.st_size);
    }
    if (!S_ISDIR(st.st_mode))
        return;
    const CFd folder(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    int error = 0;
    for (const std::string& child : folder.IsOpen() ? ListNames(folder.Get(), &error) : std::vector<std::string>()) {
        struct stat childStat = {};
        if (::fstatat(folder.Get(), child.c_str(), &childStat, AT_SYMLINK_NOFOLLOW) == 0)
            CountTree(folder.Get(), child, childStat);
    }
}

void CTreeMirror::MirrorEntry(const CEntryPlace& source, const struct stat& sourceStat, const CEntryPlace& destination)
{
    if (Cancelled())
        return;
    struct stat destinationStat = {};
    const bool exists =
        ::fstatat(destination.nDirFd, destination.strName.c_str(), &destinationStat, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
        Fail(errno, destination.strPath);
        return;
    }
    const bool destinationIsFolder = exists && S_ISDIR(destinationStat.st_mode);

    if (S_ISDIR(sourceStat.st_mode) && destinationIsFolder) {
        const CFd from(
            ::openat(source.nDirFd, source.strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!from.IsOpen())
            return FailSource(errno, source.strPath);
        const CFd to(
            ::openat(destination.nDirFd, destination.strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!to.IsOpen())
            return Fail(errno, destination.strPath);
        MirrorFolder(from.Get(), to.Get(), source.strPath, destination.strPath, destination.strPath);
        CopyMetadata(to.Get(), sourceStat);
    } else if (S_ISDIR(sourceStat.st_mode)) {
        MakeFolderCopy(source, sourceStat, destination, exists ? NewTempName() : destination.strName);
    } else if (S_ISREG(sourceStat.st_mode) && exists && S_ISREG(destinationStat.st_mode) &&
               IsUnchanged(sourceStat, destinationStat)) {
        if ((destinationStat.st_mode & 07777) != (sourceStat.st_mode & 07777))
            ::fchmodat(destination.nDirFd, destination.strName.c_str(), sourceStat.st_mode & 07777, 0);
        if (m_bAsRoot && (destinationStat.st_uid != sourceStat.st_uid || destinationStat.st_gid != sourceStat.st_gid))
            ::fchownat(destination.nDirFd, destination.strName.c_str(), sourceStat.st_uid, sourceStat.st_gid,
                       AT_SYMLINK_NOFOLLOW);
        FileDone(source.strPath);
    } else if (S_ISREG(sourceStat.st_mode)) {
        // With nothing at the place there is nothing to protect: the file is written under its own name.
        const std::string target = exists ? NewTempName() : destination.strName;
        if (CopyFile(source, destination, target) && exists)
            PutInPlace(destination, target, destinationIsFolder);
    } else {
        const std::string temp = NewTempName();
        if (MakeSpecialCopy(source, sourceStat, destination, temp))
            PutInPlace(destination, temp, destinationIsFolder);
    }
}

void CTreeMirror::MirrorFolder(int sourceFd, int destinationFd, const std::string& sourcePath,
                               const std::string& destinationPath, const std::string& stalePrefix)
{
    int error = 0;
    const std::vector<std::string> sourceNames = ListNames(sourceFd, &error);
    if (error != 0)
        FailSource(error, sourcePath);
    std::vector<std::string> destinationNames = ListNames(destinationFd, &error);
    if (error != 0) {
        Fail(error, destinationPath);
        destinationNames.clear(); // what cannot be listed is never judged stale
    }
    std::set<std::string> stale(destinationNames.begin(), destinationNames.end());
    for (const std::string& name : sourceNames) {
        stale.erase(name);
        struct stat st = {};
        if (::fstatat(sourceFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            FailSource(errno, Join(sourcePath, name));
            continue;
        }
        MirrorEntry({sourceFd, name, Join(sourcePath, name)}, st, {destinationFd, name, Join(destinationPath, name)});
        if (m_bCancelled)
            return;
    }
    for (const std::string& name : stale)
        m_staleEntries.push_back(Join(stalePrefix, name));
}

bool CTreeMirror::CopyFile(const CEntryPlace& source, const CEntryPlace& destination, const std::string& targetName)
{
    const CFd from(::openat(source.nDirFd, source.strName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st = {};
    if (!from.IsOpen() || ::fstat(from.Get(), &st) != 0) {
        FailSource(errno, source.strPath);
        return false;
    }
    CFd to(
        ::openat(destination.nDirFd, targetName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
    if (!to.IsOpen()) {
        Fail(errno, destination.strPath);
        return false;
    }
    m_progress.strCurrentPath = source.strPath;
    m_monitor.OnProgress(m_progress);
    const bool sparse = static_cast<std::uint64_t>(st.st_blocks) * 512 < static_cast<std::uint64_t>(st.st_size);
    int error = CopyFileContent(from.Get(), to.Get(), static_cast<std::uint64_t>(st.st_size), sparse,
                                [this](std::uint64_t bytes) {
                                    m_progress.nBytesDone += bytes;
                                    m_monitor.OnProgress(m_progress);
                                    return !Cancelled();
                                });
    if (error == 0) {
        CopyMetadata(to.Get(), st);
        error = to.Close();
    }
    if (error != 0) {
        ::unlinkat(destination.nDirFd, targetName.c_str(), 0);
        // Only a full or read-only destination is surely not the source's fault.
        const bool destinationFault = error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
        if (error == ECANCELED)
            ; // already reported
        else if (destinationFault)
            Fail(error, destination.strPath);
        else
            FailSource(error, source.strPath);
        return false;
    }
    FileDone(source.strPath);
    return true;
}

bool CTreeMirror::MakeFolderCopy(const CEntryPlace& source, const struct stat& sourceStat,
                                 const CEntryPlace& destination, const std::string& tempName)
{
    const CFd from(::openat(source.nDirFd, source.strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!from.IsOpen()) {
        FailSource(errno, source.strPath);
        return false;
    }
    if (::mkdirat(destination.nDirFd, tempName.c_str(), 0700) != 0) {
        Fail(errno, destination.strPath);
        return false;
    }
    const CFd to(::openat(destination.nDirFd, tempName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!to.IsOpen()) {
        Fail(errno, destination.strPath);
        return false;
    }
    const int errorsBefore = m_result.nErrorCount;
    // A new folder has nothing stale in it.
    MirrorFolder(from.Get(), to.Get(), source.strPath, destination.strPath, std::string());
    CopyMetadata(to.Get(), sourceStat);
    const bool isNew = tempName == destination.strName;
    // An old entry of another type is only replaced by a whole copy; a new one keeps what could be copied.
    if (m_bCancelled || (!isNew && m_result.nErrorCount != errorsBefore)) {
        RemoveTreeAt(destination.nDirFd, tempName);
        return false;
    }
    return isNew || PutInPlace(destination, tempName, true);
}

bool CTreeMirror::MakeSpecialCopy(const CEntryPlace& source, const struct stat& sourceStat,
                                  const CEntryPlace& destination, const std::string& tempName)
{
    int error = 0;
    if (S_ISLNK(sourceStat.st_mode)) {
        const std::string target = ReadLinkAt(source.nDirFd, source.strName, &error);
        if (error != 0) {
            FailSource(error, source.strPath);
            return false;
        }
        int destinationError = 0;
        if (ReadLinkAt(destination.nDirFd, destination.strName, &destinationError) == target && destinationError == 0) {
            // The same link: keep it, with the source's times.
            const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
            ::utimensat(destination.nDirFd, destination.strName.c_str(), times, AT_SYMLINK_NOFOLLOW);
            return false;
        }
        if (::symlinkat(target.c_str(), destination.nDirFd, tempName.c_str()) != 0)
            error = errno;
    } else if (::mknodat(destination.nDirFd, tempName.c_str(), sourceStat.st_mode, sourceStat.st_rdev) != 0) {
        error = errno;
    }
    if (error != 0) {
        Fail(error, destination.strPath);
        return false;
    }
    if (m_bAsRoot)
        ::fchownat(destination.nDirFd, tempName.c_str(), sourceStat.st_uid, sourceStat.st_gid, AT_SYMLINK_NOFOLLOW);
    if (!S_ISLNK(sourceStat.st_mode))
        ::fchmodat(destination.nDirFd, tempName.c_str(), sourceStat.st_mode & 07777, 0);
    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    ::utimensat(destination.nDirFd, tempName.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

bool CTreeMirror::PutInPlace(const CEntryPlace& destination, const std::string& tempName, bool replacesFolderOrByFolder)
{
    const char* temp = tempName.c_str();
    const char* name = destination.strName.c_str();
    if (!replacesFolderOrByFolder) {
        if (::renameat(destination.nDirFd, temp, destination.nDirFd, name) == 0)
            return true;
    } else if (::renameat2(destination.nDirFd, temp, destination.nDirFd, name, RENAME_EXCHANGE) == 0) {
        // The old entry now has the temporary name.
        if (const int error = RemoveTreeAt(destination.nDirFd, tempName); error != 0)
            Fail(error, destination.strPath);
        return true;
    } else if (errno == EINVAL || errno == ENOSYS) {
        // The file system cannot swap two entries: move the old one aside first.
        const std::string aside = NewTempName();
        if (::renameat(destination.nDirFd, name, destination.nDirFd, aside.c_str()) == 0) {
            if (::renameat(destination.nDirFd, temp, destination.nDirFd, name) == 0) {
                if (const int error = RemoveTreeAt(destination.nDirFd, aside); error != 0)
                    Fail(error, destination.strPath);
                return true;
            }
            const int error = errno;
            ::renameat(destination.nDirFd, aside.c_str(), destination.nDirFd, name);
            errno = error;
        }
    }
    const int error = errno;
    RemoveTreeAt(destination.nDirFd, tempName);
    Fail(error, destination.strPath);
    return false;
}

void CTreeMirror::CopyMetadata(int fd, const struct stat& sourceStat)
{
    // Best effort, as with cp -a: a file system without owners or modes (FAT) still gets the contents.
    // Only what differs is set, so that an unchanged folder is not written to at all.
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return;
    if (m_bAsRoot && (now.st_uid != sourceStat.st_uid || now.st_gid != sourceStat.st_gid))
        (void)::fchown(fd, sourceStat.st_uid, sourceStat.st_gid);
    if ((now.st_mode & 07777) != (sourceStat.st_mode & 07777) || (sourceStat.st_mode & (S_ISUID | S_ISGID)) != 0)
        ::fchmod(fd, sourceStat.st_mode & 07777);
    if (now.st_mtim.tv_sec != sourceStat.st_mtim.tv_sec || now.st_mtim.tv_nsec != sourceStat.st_mtim.tv_nsec) {
        const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        ::futimens(fd, times);
    }
}

bool CTreeMirror::IsUnchanged(const struct stat& source, const struct stat& destination) const
{
    if (source.st_size != destination.st_size)
        return false;
    const timespec& from = source.st_mtim;
    const timespec& to = destination.st_mtim;
    if (m_bCoarseTimes)
        return std::abs(from.tv_sec - to.tv_sec) <= 2;
    // A file system that keeps whole seconds stores no nanoseconds; compare what both have.
    return from.tv_sec == to.tv_sec && (from.tv_nsec == to.tv_nsec || from.tv_nsec == 0 || to.tv_nsec == 0);
}

void CTreeMirror::RemoveStaleEntries(const std::string& destination)
{
    for (const std::string& stale : m_staleEntries) {
        // Reach the entry's folder one component at a time, never through a link.
        const auto [folder, name] = SplitPath(stale);
        std::string relative = folder.size() > destination.size() ? folder.substr(destination.size() + 1) : "";
        int dirFd = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        while (dirFd >= 0 && !relative.empty()) {
            const auto separator = relative.find(kSeparator);
            const std::string component = relative.substr(0, separator);
            relative = separator == std::string::npos ? "" : relative.substr(separator + 1);
            const int child = ::openat(dirFd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(dirFd);
            dirFd = child;
        }
        if (dirFd < 0) {
            Fail(errno, stale);
            continue;
        }
        // Removing changes the folder's time: give it back the time it was given from the source.
        struct stat before = {};
        ::fstat(dirFd, &before);
        if (const int error = RemoveTreeAt(dirFd, name); error != 0)
            Fail(error, stale);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::futimens(dirFd, times);
        ::close(dirFd);
    }
}

std::string CTreeMirror::NewTempName()
{
    return m_strTempPrefix + std::to_string(++m_nTempCounter);
}

bool CTreeMirror::Cancelled()
{
    if (!m_bCancelled && m_monitor.IsCancelled()) {
        m_bCancelled = true;
        Fail(ECANCELED, m_progress.strCurrentPath);
    }
    return m_bCancelled;
}

void CTreeMirror::Fail(int error, const std::string& path)
{
    m_result.bSucceeded = false;
    if (m_result.nErrorCount++ == 0)
        m_result.firstError = {error, path};
}

void CTreeMirror::FailSource(int error, const std::string& path)
{
    m_bSourceIncomplete = true;
    Fail(error, path);
}

void CTreeMirror::FileDone(const std::string& path)
{
    ++m_progress.nFilesDone;
    m_progress.strCurrentPath = path;
    m_monitor.OnProgress(m_progress);
}
