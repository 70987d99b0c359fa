#include "platform/SftpCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <linux/fs.h>
#include <sstream>

#include "platform/SftpRequests.h"

namespace {

// The system calls' way of failing: -1 with errno set; 0 for no error.
int Result(int error)
{
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

void SetIdentity(const CSftpLinkIdentities& identities, const std::string& path, struct stat* st)
{
    st->st_dev = 0;
    st->st_ino = identities.Of(path);
}

Sftp::CWriter PathFields(const std::string& path)
{
    Sftp::CWriter fields;
    fields.String(path);
    return fields;
}

std::uint32_t OpenFlags(int flags)
{
    const int access = flags & O_ACCMODE;
    std::uint32_t open = 0;
    open |= access == O_RDONLY || access == O_RDWR ? Sftp::kOpenRead : 0;
    open |= access == O_WRONLY || access == O_RDWR ? Sftp::kOpenWrite : 0;
    open |= (flags & O_APPEND) != 0 ? Sftp::kOpenAppend : 0;
    open |= (flags & O_CREAT) != 0 ? Sftp::kOpenCreate : 0;
    open |= (flags & O_TRUNC) != 0 ? Sftp::kOpenTruncate : 0;
    open |= (flags & O_EXCL) != 0 ? Sftp::kOpenExclusive : 0;
    return open;
}

// What a timespec of utimensat asks for, given the entry's present time.
std::uint32_t TimeAsked(const struct timespec& asked, const struct timespec& present)
{
    if (asked.tv_nsec == UTIME_OMIT)
        return static_cast<std::uint32_t>(present.tv_sec);
    if (asked.tv_nsec == UTIME_NOW)
        return static_cast<std::uint32_t>(std::time(nullptr));
    return static_cast<std::uint32_t>(asked.tv_sec);
}

// Whether an LSTAT's reply is of a symbolic link.
bool IsLink(const CSftpReply& reply)
{
    struct stat st = {};
    Sftp::CReader reader(reply.strBody);
    return reply.ErrorUnless(Sftp::kAttrs) == 0 && ReadAttributes(reader, &st) && S_ISLNK(st.st_mode);
}

// The handle of an OPEN's or OPENDIR's reply. 0 or errno.
int HandleOf(const CSftpReply& reply, std::string* handle)
{
    if (const int error = reply.ErrorUnless(Sftp::kHandle))
        return error;
    return Sftp::CReader(reply.strBody).String(handle) ? 0 : EBADMSG;
}

// The one name of a NAME reply (to READLINK or REALPATH). 0 or errno.
int OnlyName(const CSftpReply& reply, std::string* name)
{
    if (const int error = reply.ErrorUnless(Sftp::kName))
        return error;
    Sftp::CReader reader(reply.strBody);
    std::uint32_t count = 0;
    return reader.Uint32(&count) && count >= 1 && reader.String(name) ? 0 : EBADMSG;
}

// OpenSSH writes a listing's long name as ls -l does ("-rw-r--r--    2 user group ..."): its second word
// is the link count, which version 3's attributes lack. 1 for a long name of another shape.
nlink_t LinkCountOf(const std::string& longName)
{
    std::istringstream words(longName);
    std::string mode;
    unsigned long count = 0;
    return words >> mode >> count && mode.size() == 10 && count > 0 ? static_cast<nlink_t>(count) : 1;
}

// Hands visit the names of one READDIR reply with their stats. 0 or EBADMSG.
int VisitNames(const std::string& body, const std::string& folder, const CSftpLinkIdentities& identities,
               const std::function<void(const char*, const struct stat&)>& visit)
{
    Sftp::CReader reader(body);
    std::uint32_t count = 0;
    if (!reader.Uint32(&count))
        return EBADMSG;
    for (; count > 0; --count) {
        std::string name;
        std::string longName;
        struct stat st = {};
        if (!reader.String(&name) || !reader.String(&longName) || !ReadAttributes(reader, &st))
            return EBADMSG;
        SetIdentity(identities, NormalRemotePath(folder + "/" + name), &st);
        st.st_nlink = LinkCountOf(longName);
        if (name != "." && name != "..")
            visit(name.c_str(), st);
    }
    return 0;
}

} // namespace

std::shared_ptr<CSftpOpenFile> CSftpCalls::FileOf(int fd, int folderError) const
{
    CSftpDescriptors::CDescriptor descriptor;
    if (!m_descriptors.Find(fd, &descriptor))
        return nullptr;
    if (!descriptor.pFile)
        errno = folderError;
    return descriptor.pFile;
}

int CSftpCalls::StatAt(const std::string& path, bool follow, struct stat* st)
{
    const int error = SftpStat(Session(), path, follow, st);
    SetIdentity(m_links, path, st);
    return error;
}

int CSftpCalls::StatOf(int fd, struct stat* st)
{
    CSftpDescriptors::CDescriptor descriptor;
    if (!m_descriptors.Find(fd, &descriptor))
        return errno;
    // A folder's path is followed: one opened through a link (a root given by a path that holds one) is
    // the folder, as its descriptor would be locally.
    if (!descriptor.pFile)
        return ListedStatAt(descriptor.strPath, true, st);
    const int error = descriptor.pFile->Stat(st);
    SetIdentity(m_links, descriptor.strPath, st);
    return error;
}

int CSftpCalls::FstatAt(int dirFd, const char* name, struct stat* st, int flags)
{
    if ((flags & AT_EMPTY_PATH) != 0 && name[0] == '\0')
        return Fstat(dirFd, st);
    std::string path;
    if (!m_descriptors.PathAt(dirFd, name, &path))
        return -1;
    return Result(ListedStatAt(path, (flags & AT_SYMLINK_NOFOLLOW) == 0, st));
}

int CSftpCalls::ListedStatAt(const std::string& path, bool follow, struct stat* st)
{
    switch (m_listed.Find(path, st)) {
    case CSftpListedStats::EFound::Missing:
        return ENOENT;
    case CSftpListedStats::EFound::Found:
        if (follow && S_ISLNK(st->st_mode))
            break;
        SetIdentity(m_links, path, st);
        return 0;
    case CSftpListedStats::EFound::NotListed:
        break;
    }
    return StatAt(path, follow, st);
}

int CSftpCalls::FstatAtMarked(int dirFd, const char* name, struct stat* st, bool* noDump)
{
    *noDump = false; // SFTP carries no file attributes
    return FstatAt(dirFd, name, st, AT_SYMLINK_NOFOLLOW);
}

int CSftpCalls::Fstat(int fd, struct stat* st)
{
    return Result(StatOf(fd, st));
}

int CSftpCalls::Dup(int fd)
{
    return m_descriptors.Dup(fd);
}

ssize_t CSftpCalls::Read(int fd, void* data, std::size_t size)
{
    const auto file = FileOf(fd, EISDIR);
    return file ? file->Read(data, size) : -1;
}

ssize_t CSftpCalls::Pread(int fd, void* data, std::size_t size, off_t offset)
{
    const auto file = FileOf(fd, EISDIR);
    return file ? file->Pread(data, size, offset) : -1;
}

off_t CSftpCalls::Lseek(int fd, off_t offset, int whence)
{
    const auto file = FileOf(fd, EINVAL);
    return file ? file->Seek(offset, whence) : -1;
}

ssize_t CSftpCalls::ReadLinkAt(int dirFd, const char* name, char* target, std::size_t size)
{
    std::string path;
    if (!m_descriptors.PathAt(dirFd, name, &path))
        return -1;
    std::string link;
    if (const int error = OnlyName(Session().Call(Sftp::kReadlink, PathFields(path)), &link))
        return Result(error);
    const std::size_t length = std::min(size, link.size());
    std::memcpy(target, link.data(), length);
    return static_cast<ssize_t>(length);
}

std::string CSftpCalls::EntryPath(int dirFd, const std::string& name)
{
    std::string path;
    return m_descriptors.PathAt(dirFd, name.c_str(), &path) ? path : std::string();
}

std::string CSftpCalls::RealPath(const char* path)
{
    std::string resolved;
    if (const int error = OnlyName(Session().Call(Sftp::kRealpath, PathFields(path)), &resolved)) {
        errno = error;
        return {};
    }
    return resolved;
}

int CSftpCalls::ReadNamesOn(int folderFd, std::size_t, const std::function<void(const char*)>& visit, bool* ended)
{
    const int error = List(folderFd, [&visit](const char* name, const struct stat&) { visit(name); });
    *ended = error == 0;
    return error;
}

int CSftpCalls::ForEachNameWithStat(int folderFd, const std::function<void(const char*, const struct stat&)>& visit)
{
    return List(folderFd, visit);
}

int CSftpCalls::List(int folderFd, const std::function<void(const char*, const struct stat&)>& visit)
{
    CSftpDescriptors::CDescriptor folder;
    if (!m_descriptors.Find(folderFd, &folder))
        return errno;
    if (folder.pFile)
        return ENOTDIR;
    const std::uint64_t generation = m_listed.Generation();
    CSftpConnection& session = Session(); // the handle is the session's own
    std::string handle;
    int error = HandleOf(session.Call(Sftp::kOpendir, PathFields(folder.strPath)), &handle);
    if (error != 0)
        return error;
    std::vector<std::pair<std::string, struct stat>> listed;
    const auto keep = [&](const char* name, const struct stat& st) {
        if (listed.size() <= CSftpListedStats::kMostNames)
            listed.emplace_back(name, st);
        visit(name, st);
    };
    // One batch is asked for ahead of the one awaited: most folders end with the second answer, which is
    // then on its way already. The server answers an ask past the end with the end again.
    std::deque<std::uint32_t> asked = {session.Send(Sftp::kReaddir, PathFields(handle)),
                                       session.Send(Sftp::kReaddir, PathFields(handle))};
    for (;;) {
        const CSftpReply batch = session.Collect(asked.front());
        asked.pop_front();
        error = batch.bEof ? 0 : batch.ErrorUnless(Sftp::kName);
        if (batch.bEof || error != 0)
            break;
        asked.push_back(session.Send(Sftp::kReaddir, PathFields(handle)));
        if ((error = VisitNames(batch.strBody, folder.strPath, m_links, keep)) != 0)
            break;
    }
    for (const std::uint32_t ticket : asked)
        session.Forget(ticket);
    session.Forget(session.Send(Sftp::kClose, PathFields(handle)));
    if (error == 0)
        m_listed.Keep(folder.strPath, std::move(listed), generation);
    return error;
}

int CSftpCalls::OpenUnnamedAt(int, mode_t)
{
    return Result(EOPNOTSUPP);
}

ssize_t CSftpCalls::GetXattr(int, const char*, const char*, void*, std::size_t)
{
    return Result(ENOTSUP);
}

std::optional<CDriveTraits> CSftpCalls::KnownDriveTraits() const
{
    CDriveTraits traits;
    // Names and renames are a POSIX file system's: posix-rename keeps an entry's times.
    traits.kind = EDriveKind::Posix;
    traits.strFileSystem = "sftp";
    traits.nTimeStepNs = 1'000'000'000;
    traits.bKeepsXattrs = false;
    traits.bKeepsSpecialFiles = false;
    traits.bKeepsHardLinks = HasExtension("hardlink@openssh.com");
    traits.bShowsLinkedNames = false;
    return traits;
}

ssize_t CSftpCalls::ListXattr(int, const char*, char*, std::size_t)
{
    return Result(ENOTSUP);
}

void CSftpCalls::Changed(int fd)
{
    // A folder's descriptor changes nothing by itself: closing one keeps what was listed there.
    CSftpDescriptors::CDescriptor descriptor;
    if (m_descriptors.Find(fd, &descriptor) && descriptor.pFile)
        m_listed.Changed(descriptor.strPath);
}

ssize_t CSftpCalls::Write(int fd, const void* data, std::size_t size)
{
    Changed(fd);
    const auto file = FileOf(fd, EBADF);
    return file ? file->Write(data, size) : -1;
}

ssize_t CSftpCalls::Pwrite(int fd, const void* data, std::size_t size, off_t offset)
{
    Changed(fd);
    const auto file = FileOf(fd, EBADF);
    return file ? file->Pwrite(data, size, offset) : -1;
}

ssize_t CSftpCalls::CopyFileRange(int, loff_t*, int, loff_t*, std::size_t)
{
    return Result(EXDEV); // the server copies nothing by itself: the bytes go through the caller
}

int CSftpCalls::Ftruncate(int fd, off_t length)
{
    CSftpChange change;
    change.size = static_cast<std::uint64_t>(length);
    return Result(length < 0 ? EINVAL : ChangeOf(fd, change));
}

int CSftpCalls::Fsync(int fd)
{
    CSftpDescriptors::CDescriptor descriptor;
    if (!m_descriptors.Find(fd, &descriptor))
        return -1;
    // A folder's entries are the server's to keep once each request has its status; SFTP has no fsync for
    // them.
    return Result(descriptor.pFile ? descriptor.pFile->Sync() : 0);
}

int CSftpCalls::Close(int fd)
{
    Changed(fd); // writes still in flight land now
    std::shared_ptr<CSftpOpenFile> last;
    if (!m_descriptors.Remove(fd, &last))
        return -1;
    return Result(last ? last->Close() : 0);
}

int CSftpCalls::FsyncAndClose(int fd)
{
    CSftpDescriptors::CDescriptor descriptor;
    if (!m_descriptors.Find(fd, &descriptor))
        return -1;
    Changed(fd);
    std::shared_ptr<CSftpOpenFile> last;
    m_descriptors.Remove(fd, &last);
    if (last)
        return Result(last->SyncAndClose());
    // Another descriptor still holds the file open: flushed, it stays open for that one.
    return Result(descriptor.pFile ? descriptor.pFile->Sync() : 0);
}

int CSftpCalls::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags)
{
    std::string fromPath;
    std::string toPath;
    if (!m_descriptors.PathAt(fromDirFd, from, &fromPath) || !m_descriptors.PathAt(toDirFd, to, &toPath))
        return -1;
    if (flags != 0 && flags != RENAME_NOREPLACE)
        return Result(EINVAL); // no swap over SFTP, as on a drive that cannot
    m_listed.Changed(fromPath);
    m_listed.Changed(toPath);
    Sftp::CWriter fields;
    fields.String(fromPath).String(toPath);
    // The plain rename of OpenSSH's server never replaces an entry (it links, then unlinks the old name).
    const int error =
        flags == 0 && HasExtension("posix-rename@openssh.com")
            ? SftpExtendedStatusCall(Session(), "posix-rename@openssh.com", fields)
            : NarrowMakeFailure(Session(), SftpStatusCall(Session(), Sftp::kRename, fields), toPath);
    if (error == 0 && m_links.IsLinked(fromPath))
        FinishRenameOfLink(fromPath);
    if (error == 0) {
        m_descriptors.Moved(fromPath, toPath);
        m_links.Moved(fromPath, toPath);
    }
    return Result(error);
}

void CSftpCalls::FinishRenameOfLink(const std::string& from)
{
    // A rename between two names of one file does nothing and succeeds (rename(2)): a link made to put it
    // in place of a name that, unseen from here, was already the same file stays behind. It goes, as the
    // rename would have taken it; the file keeps its other names.
    struct stat st = {};
    if (SftpStat(Session(), from, false, &st) == 0)
        SftpStatusCall(Session(), Sftp::kRemove, PathFields(from));
}

int CSftpCalls::LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags)
{
    std::string fromPath;
    std::string toPath;
    if (!m_descriptors.PathAt(fromDirFd, from, &fromPath) || !m_descriptors.PathAt(toDirFd, to, &toPath))
        return -1;
    if (flags != 0)
        return Result(EINVAL);
    if (!HasExtension("hardlink@openssh.com"))
        return Result(EPERM); // as a drive that has no hard links answers
    m_listed.Changed(toPath);
    Sftp::CWriter fields;
    fields.String(fromPath).String(toPath);
    const int error = SftpExtendedStatusCall(Session(), "hardlink@openssh.com", fields);
    if (error == 0)
        m_links.Linked(fromPath, toPath);
    return Result(NarrowMakeFailure(Session(), error, toPath));
}

int CSftpCalls::UnlinkAt(int dirFd, const char* name, int flags)
{
    std::string path;
    if (!m_descriptors.PathAt(dirFd, name, &path))
        return -1;
    const bool folder = (flags & AT_REMOVEDIR) != 0;
    m_listed.Changed(path);
    const int error = SftpStatusCall(Session(), folder ? Sftp::kRmdir : Sftp::kRemove, PathFields(path));
    if (error == 0)
        m_links.Removed(path);
    struct stat st = {};
    if (error != EIO || SftpStat(Session(), path, false, &st) != 0)
        return Result(error);
    // A failure on an entry that is still there: rmdir's is almost always a folder not empty, unlink's a
    // folder, which it cannot remove.
    if (folder)
        return Result(S_ISDIR(st.st_mode) ? ENOTEMPTY : ENOTDIR);
    return Result(S_ISDIR(st.st_mode) ? EISDIR : error);
}

int CSftpCalls::MkdirAt(int dirFd, const char* name, mode_t mode)
{
    std::string path;
    if (!m_descriptors.PathAt(dirFd, name, &path))
        return -1;
    m_listed.Changed(path);
    CSftpChange change;
    change.mode = mode & 07777;
    Sftp::CWriter fields = PathFields(path);
    WriteAttributes(change, fields);
    return Result(NarrowMakeFailure(Session(), SftpStatusCall(Session(), Sftp::kMkdir, fields), path));
}

int CSftpCalls::OpenAt(int dirFd, const char* name, int flags, mode_t mode)
{
    std::string path;
    if (!m_descriptors.PathAt(dirFd, name, &path))
        return -1;
    return (flags & O_DIRECTORY) != 0 ? OpenFolderPath(path, flags) : OpenFilePath(path, flags, mode);
}

int CSftpCalls::OpenFolderPath(const std::string& path, int flags)
{
    struct stat st = {};
    if (const int error = ListedStatAt(path, (flags & O_NOFOLLOW) == 0, &st))
        return Result(error);
    // A link there, not followed, is not a folder either: the kernel answers ENOTDIR for it too.
    if (!S_ISDIR(st.st_mode))
        return Result(ENOTDIR);
    return m_descriptors.Add(path, nullptr);
}

int CSftpCalls::OpenFilePath(const std::string& path, int flags, mode_t mode)
{
    // SFTP's OPEN always follows a link, so for O_NOFOLLOW the name is looked at first. A read's LSTAT goes
    // out with its OPEN, costing no round trip, and what was opened through a link is closed again; an open
    // that may write waits for the answer, so that nothing is written through a link (short of one put
    // there in between, which version 3 cannot rule out). An exclusive create follows no link anyway.
    const bool checkLink = (flags & O_NOFOLLOW) != 0 && (flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL);
    const bool mayWrite = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
    if (mayWrite) {
        m_listed.Changed(path);
        m_sessions.NoteFileWritten();
    }
    CSftpConnection& session = Session(); // the handle is the session's own
    const std::uint32_t lstat = checkLink ? session.Send(Sftp::kLstat, PathFields(path)) : 0;
    if (checkLink && mayWrite && IsLink(session.Collect(lstat)))
        return Result(ELOOP);
    CSftpChange change;
    if ((flags & O_CREAT) != 0)
        change.mode = mode & 07777;
    Sftp::CWriter fields = PathFields(path);
    fields.Uint32(OpenFlags(flags));
    WriteAttributes(change, fields);
    const std::uint32_t open = session.Send(Sftp::kOpen, fields);
    const bool isLink = checkLink && !mayWrite && IsLink(session.Collect(lstat));
    std::string handle;
    const int error = HandleOf(session.Collect(open), &handle);
    // What was opened through a link closes with file.
    auto file = error == 0 ? std::make_shared<CSftpOpenFile>(session, path, handle) : nullptr;
    if (isLink)
        return Result(ELOOP);
    if (error != 0)
        return Result((flags & O_EXCL) != 0 ? NarrowMakeFailure(session, error, path) : error);
    return m_descriptors.Add(path, std::move(file));
}

int CSftpCalls::SymlinkAt(const char* target, int dirFd, const char* name)
{
    std::string path;
    if (!m_descriptors.PathAt(dirFd, name, &path))
        return -1;
    // OpenSSH's server takes the target first and the link's path second, the reverse of the draft's order;
    // every server in use follows OpenSSH here.
    m_listed.Changed(path);
    Sftp::CWriter fields;
    fields.String(target).String(path);
    return Result(NarrowMakeFailure(Session(), SftpStatusCall(Session(), Sftp::kSymlink, fields), path));
}

int CSftpCalls::MknodAt(int, const char*, mode_t, dev_t)
{
    return Result(EPERM);
}

int CSftpCalls::SetXattr(int, const char*, const char*, const void*, std::size_t)
{
    return Result(ENOTSUP);
}

int CSftpCalls::RemoveXattr(int, const char*, const char*)
{
    return Result(ENOTSUP);
}

int CSftpCalls::ChangeOf(int fd, const CSftpChange& change)
{
    CSftpDescriptors::CDescriptor descriptor;
    if (!m_descriptors.Find(fd, &descriptor))
        return errno;
    m_listed.Changed(descriptor.strPath);
    return descriptor.pFile ? descriptor.pFile->Change(change) : ChangeAt(descriptor.strPath, change, false);
}

int CSftpCalls::ChangeAt(const std::string& path, const CSftpChange& change, bool nofollow)
{
    m_listed.Changed(path);
    Sftp::CWriter fields = PathFields(path);
    WriteAttributes(change, fields);
    if (nofollow && HasExtension("lsetstat@openssh.com"))
        return SftpExtendedStatusCall(Session(), "lsetstat@openssh.com", fields);
    // Without lsetstat a link's own attributes cannot be set: SETSTAT would change its target's.
    struct stat st = {};
    if (nofollow && SftpStat(Session(), path, false, &st) == 0 && S_ISLNK(st.st_mode))
        return EOPNOTSUPP;
    return SftpStatusCall(Session(), Sftp::kSetstat, fields);
}

int CSftpCalls::Fchmod(int fd, mode_t mode)
{
    CSftpChange change;
    change.mode = mode & 07777;
    return Result(ChangeOf(fd, change));
}

int CSftpCalls::FchmodAt(int dirFd, const char* name, mode_t mode)
{
    std::string path;
    if (!m_descriptors.PathAt(dirFd, name, &path))
        return -1;
    CSftpChange change;
    change.mode = mode & 07777;
    return Result(ChangeAt(path, change, false)); // fchmodat follows a link, as chmod does
}

int CSftpCalls::OwnerChange(uid_t owner, gid_t group, const std::function<int(struct stat*)>& current,
                            CSftpChange* change)
{
    struct stat st = {};
    const bool keepsOne = owner == static_cast<uid_t>(-1) || group == static_cast<gid_t>(-1);
    if (const int error = keepsOne ? current(&st) : 0)
        return error;
    change->owner = {owner == static_cast<uid_t>(-1) ? st.st_uid : owner,
                     group == static_cast<gid_t>(-1) ? st.st_gid : group};
    return 0;
}

int CSftpCalls::TimesChange(const struct timespec times[2], const std::function<int(struct stat*)>& current,
                            CSftpChange* change)
{
    static const struct timespec kNow[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    const struct timespec* asked = times != nullptr ? times : kNow;
    struct stat st = {};
    const bool keepsOne = asked[0].tv_nsec == UTIME_OMIT || asked[1].tv_nsec == UTIME_OMIT;
    if (const int error = keepsOne ? current(&st) : 0)
        return error;
    change->times = {TimeAsked(asked[0], st.st_atim), TimeAsked(asked[1], st.st_mtim)};
    return 0;
}

int CSftpCalls::Fchown(int fd, uid_t owner, gid_t group)
{
    CSftpChange change;
    const int error = OwnerChange(
        owner, group, [&](struct stat* st) { return StatOf(fd, st); }, &change);
    return Result(error != 0 ? error : ChangeOf(fd, change));
}

int CSftpCalls::FchownAt(int dirFd, const char* name, uid_t owner, gid_t group)
{
    std::string path;
    if (!m_descriptors.PathAt(dirFd, name, &path))
        return -1;
    CSftpChange change;
    const int error = OwnerChange(
        owner, group, [&](struct stat* st) { return StatAt(path, false, st); }, &change);
    return Result(error != 0 ? error : ChangeAt(path, change, true));
}

int CSftpCalls::Futimens(int fd, const struct timespec times[2])
{
    CSftpChange change;
    const int error = TimesChange(
        times, [&](struct stat* st) { return StatOf(fd, st); }, &change);
    return Result(error != 0 ? error : ChangeOf(fd, change));
}

int CSftpCalls::UtimensAt(int dirFd, const char* name, const struct timespec times[2])
{
    std::string path;
    if (!m_descriptors.PathAt(dirFd, name, &path))
        return -1;
    CSftpChange change;
    const int error = TimesChange(
        times, [&](struct stat* st) { return StatAt(path, false, st); }, &change);
    return Result(error != 0 ? error : ChangeAt(path, change, true));
}

int CSftpCalls::StatVfs(const std::string& path, struct statvfs* st)
{
    return SftpStatVfs(Session(), path, st);
}
