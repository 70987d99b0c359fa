#include "engine/TreeCompare.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/FileOperationError.h"
#include "platform/CFd.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "folder";
    if (S_ISREG(mode))
        return "file";
    if (S_ISLNK(mode))
        return "link";
    return "special file";
}

std::string Octal(mode_t mode)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Opens a file to read it without touching its access time where the process may.
int OpenForReading(int dirFd, const char* name)
{
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::openat(dirFd, name, flags | O_NOATIME);
    return fd >= 0 || errno != EPERM ? fd : ::openat(dirFd, name, flags);
}

class CComparison
{
public:
    CComparison(const std::function<void(const std::string&, std::uint64_t)>& progress) : m_progress(progress) {}

    // The entry originalName in originalDir against copyName in copyDir.
    void CompareEntry(int originalDir, const std::string& originalName, int copyDir, const std::string& copyName,
                      const std::string& path)
    {
        struct stat a = {};
        struct stat b = {};
        if (::fstatat(originalDir, originalName.c_str(), &a, AT_SYMLINK_NOFOLLOW) != 0) {
            Add("unreadable", path, std::strerror(errno));
            return;
        }
        if (::fstatat(copyDir, copyName.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0) {
            Add("missing", path, "");
            return;
        }
        CompareStats(a, b, path);
        if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT))
            return;
        if (S_ISLNK(a.st_mode)) {
            int errorA = 0;
            int errorB = 0;
            const std::string targetA = ReadLinkAt(originalDir, originalName, &errorA);
            const std::string targetB = ReadLinkAt(copyDir, copyName, &errorB);
            if (targetA != targetB)
                Add("link", path, targetA + " / " + targetB);
        } else if (S_ISREG(a.st_mode) && a.st_size == b.st_size) {
            CompareContents(originalDir, originalName, copyDir, copyName, path);
        } else if (S_ISDIR(a.st_mode)) {
            const CFd originalFolder(OpenFolderAt(originalDir, originalName));
            const CFd copyFolder(OpenFolderAt(copyDir, copyName));
            if (!originalFolder.IsOpen() || !copyFolder.IsOpen()) {
                Add("unreadable", path, std::strerror(errno));
                return;
            }
            CompareFolders(originalFolder.Get(), copyFolder.Get(), path);
        }
    }

    void CompareFolders(int originalFd, int copyFd, const std::string& path)
    {
        int error = 0;
        const std::vector<std::string> originalNames = ListFolderNames(originalFd, &error);
        if (error != 0)
            Add("unreadable", path, std::strerror(error));
        std::vector<std::string> copyNames = ListFolderNames(copyFd, &error);
        for (const std::string& name : originalNames)
            CompareEntry(originalFd, name, copyFd, name, WithTrailingSeparator(path) + name);
        std::sort(copyNames.begin(), copyNames.end());
        std::vector<std::string> sortedOriginal = originalNames;
        std::sort(sortedOriginal.begin(), sortedOriginal.end());
        for (const std::string& name : copyNames) {
            if (!std::binary_search(sortedOriginal.begin(), sortedOriginal.end(), name))
                Add("extra", WithTrailingSeparator(path) + name, "");
        }
    }

    std::vector<CDifference> m_differences;

private:
    void Add(const char* what, const std::string& path, const std::string& detail)
    {
        m_differences.push_back({what, path, detail});
    }

    void CompareStats(const struct stat& a, const struct stat& b, const std::string& path)
    {
        if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT)) {
            Add("kind", path, std::string(KindOf(a.st_mode)) + " / " + KindOf(b.st_mode));
            return;
        }
        if (S_ISREG(a.st_mode) && a.st_size != b.st_size)
            Add("size", path, std::to_string(a.st_size) + " / " + std::to_string(b.st_size));
        if (!S_ISLNK(a.st_mode) && (a.st_mode & 07777) != (b.st_mode & 07777))
            Add("mode", path, Octal(a.st_mode) + " / " + Octal(b.st_mode));
        if (a.st_uid != b.st_uid || a.st_gid != b.st_gid)
            Add("owner", path,
                std::to_string(a.st_uid) + ":" + std::to_string(a.st_gid) + " / " + std::to_string(b.st_uid) + ":" +
                    std::to_string(b.st_gid));
    }

    void CompareContents(int originalDir, const std::string& originalName, int copyDir, const std::string& copyName,
                         const std::string& path)
    {
        const CFd a(OpenForReading(originalDir, originalName.c_str()));
        const CFd b(OpenForReading(copyDir, copyName.c_str()));
        if (!a.IsOpen() || !b.IsOpen()) {
            Add("unreadable", path, std::strerror(errno));
            return;
        }
        for (std::uint64_t offset = 0;;) {
            const ssize_t gotA = ReadFull(a.Get(), m_bufferA.get());
            const ssize_t gotB = ReadFull(b.Get(), m_bufferB.get());
            if (gotA < 0 || gotB < 0) {
                Add("unreadable", path, std::strerror(errno));
                return;
            }
            if (gotA != gotB || std::memcmp(m_bufferA.get(), m_bufferB.get(), static_cast<std::size_t>(gotA)) != 0) {
                Add("content", path, "differs in the block at byte " + std::to_string(offset));
                return;
            }
            m_nBytes += static_cast<std::uint64_t>(gotA);
            m_progress(path, m_nBytes);
            if (gotA == 0)
                return;
            offset += static_cast<std::uint64_t>(gotA);
        }
    }

    // Reads a whole block, or what is left of the file; -1 on an error.
    static ssize_t ReadFull(int fd, char* buffer)
    {
        std::size_t got = 0;
        while (got < kBlock) {
            const ssize_t n = ::read(fd, buffer + got, kBlock - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(got);
    }

    const std::function<void(const std::string&, std::uint64_t)>& m_progress;
    std::unique_ptr<char[]> m_bufferA{new char[kBlock]};
    std::unique_ptr<char[]> m_bufferB{new char[kBlock]};
    std::uint64_t m_nBytes = 0;
};

} // namespace

std::vector<CDifference> CompareTrees(const std::string& original, const std::string& copy,
                                      const std::function<void(const std::string& path, std::uint64_t bytes)>& progress)
{
    CComparison comparison(progress);
    const CRootEntry from = LookUpRoot(original);
    const CRootEntry to = LookUpRoot(copy);
    if (from.kind == ERootKind::Missing || from.kind == ERootKind::BrokenLink) {
        comparison.m_differences.push_back({"missing", original, "the original is not there"});
        return comparison.m_differences;
    }
    if (to.kind == ERootKind::Missing || to.kind == ERootKind::BrokenLink) {
        comparison.m_differences.push_back({"missing", copy, "the copy is not there"});
        return comparison.m_differences;
    }
    const CFd fromDir(OpenFolder(ParentFolder(from.strPath)));
    const CFd toDir(OpenFolder(ParentFolder(to.strPath)));
    if (!fromDir.IsOpen() || !toDir.IsOpen()) {
        comparison.m_differences.push_back({"unreadable", original, std::strerror(errno)});
        return comparison.m_differences;
    }
    comparison.CompareEntry(fromDir.Get(), std::string(LastPathComponent(from.strPath)), toDir.Get(),
                            std::string(LastPathComponent(to.strPath)), original);
    return comparison.m_differences;
}
