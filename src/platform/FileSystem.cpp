/*
 * Path-level helpers: an entry's type, the end of a chain of links, whether a folder opens, what a
 * root path names, making a folder path, reading a whole file, writing all bytes and renaming
 * without replacing. Most go through the given CSystemCalls; GetEntryType, TryOpenFolder and the
 * target check in RenameNoReplaceAt call the system directly.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/Paths.h"
#include "platform/CSystemCalls.h"

EEntryType GetEntryType(const std::string& path)
{
    struct stat st = {};
    // lstat, so a link to a folder is Other, and any failure, refused access included, reads as
    // Missing.
    if (::lstat(path.c_str(), &st) != 0)
        return EEntryType::Missing;
    return S_ISDIR(st.st_mode) ? EEntryType::Folder : EEntryType::Other;
}

std::string FollowLinks(std::string path, CSystemCalls& calls)
{
    // A longer chain than the kernel itself follows is left for the open that comes next to report.
    constexpr int kMaxLinks = 40;
    char target[PATH_MAX];
    for (int link = 0; link < kMaxLinks; ++link) {
        const ssize_t length = calls.ReadLinkAt(AT_FDCWD, path.c_str(), target, sizeof target);
        // A failing readlink (not a link, or gone) ends the chain there; a target that fills the
        // buffer may be cut short, so it is not followed.
        if (length < 0 || static_cast<std::size_t>(length) == sizeof target)
            return path;
        const std::string next(target, static_cast<std::size_t>(length));
        // A relative target is taken from the folder holding the link, an absolute one as it
        // stands.
        path = next.front() == kSeparator ? next : WithTrailingSeparator(ParentFolder(path)) + next;
    }
    return path;
}

int TryOpenFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

CRootEntry LookUpRoot(const std::string& path, CSystemCalls& calls)
{
    std::string entry = path;
    // Trailing separators are dropped but a lone "/" is kept: "/data//" becomes "/data".
    while (entry.size() > 1 && EndsWithSeparator(entry))
        entry.pop_back();
    CRootEntry root{ERootKind::Missing, entry, false};
    struct stat st = {};
    if (calls.FstatAt(AT_FDCWD, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return root;
    if (S_ISLNK(st.st_mode)) {
        root.bThroughLink = true;
        // The whole chain is resolved and stat'ed through it; if either fails the root is a broken
        // link, else strPath becomes the resolved path.
        std::string resolved = calls.RealPath(entry.c_str());
        if (resolved.empty() || calls.FstatAt(AT_FDCWD, resolved.c_str(), &st, 0) != 0) {
            root.kind = ERootKind::BrokenLink;
            return root;
        }
        root.strPath = std::move(resolved);
    }
    root.kind = S_ISDIR(st.st_mode) ? ERootKind::Folder : ERootKind::File;
    return root;
}

int CreateFolderPath(const std::string& path, unsigned mode, CSystemCalls& calls)
{
    // Create every component left to right; one that exists already is passed over.
    for (std::string::size_type end = 1; end <= path.size(); ++end) {
        if (end != path.size() && path[end] != kSeparator)
            continue;
        // For "/a/b", end stops at 2 and 4, making "/a" then "/a/b"; starting at 1 skips the root
        // itself. EEXIST is passed over even for a file, which the next mkdir or the final stat
        // reports.
        if (calls.MkdirAt(AT_FDCWD, path.substr(0, end).c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st = {};
    if (calls.FstatAt(AT_FDCWD, path.c_str(), &st, 0) != 0)
        return errno;
    // The final stat follows links, so a link to a folder counts as done.
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int ReadWholeFileAt(CSystemCalls& calls, const std::string& path, std::string* text)
{
    const CFd file(calls.OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC, 0), calls);
    if (!file.IsOpen())
        return errno;
    // text is left untouched when the open fails, but holds what was read so far when a read
    // fails.
    text->clear();
    char buffer[65536];
    for (ssize_t got; (got = calls.Read(file.Get(), buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        text->append(buffer, static_cast<std::size_t>(got));
    }
    return 0;
}

int WriteAll(CSystemCalls& calls, int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = calls.Write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is reported as EIO, so the loop cannot spin forever.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int RenameNoReplaceAt(CSystemCalls& calls, int fromDirFd, const char* from, int toDirFd, const char* to)
{
    if (calls.RenameAt(fromDirFd, from, toDirFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL means the file system does not take RENAME_NOREPLACE; then the target is looked at
    // first and a plain rename follows.
    if (errno != EINVAL)
        return errno;
    struct stat st = {};
    // Not following links, so even a dangling link at the target counts as taken.
    if (::fstatat(toDirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return calls.RenameAt(fromDirFd, from, toDirFd, to, 0) == 0 ? 0 : errno;
}
