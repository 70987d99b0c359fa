#pragma once

#include <functional>
#include <string>
#include <sys/statvfs.h>

#include "platform/CSystemCalls.h"
#include "platform/SftpDescriptors.h"
#include "platform/SftpLinkIdentities.h"
#include "platform/SftpListedStats.h"
#include "platform/SftpSessions.h"

// A side of a copy on another machine, reached over its SFTP sessions (SftpSessions.h). Its descriptors are its own
// (SftpDescriptors.h): a folder's stands for its remote path, a file's also for its open handle; a rename
// made through these calls takes the descriptors below it along, one made by others does not. What SFTP
// version 3 cannot do is refused as a drive that cannot would refuse it: extended attributes (ENOTSUP),
// device nodes and FIFOs (EPERM), swapping two entries (EINVAL), copies inside the server (EXDEV: the
// bytes go through the caller). Times are whole seconds. A stat's st_dev is 0 and its st_ino a hash of
// the entry's path (SftpLinkIdentities.h): the same path gives the same identity, which is what a walk
// checks when it goes back up to a folder; two names of one file are known to be one only when these
// calls linked them. The sessions outlive the calls.
class CSftpCalls final : public CSystemCalls
{
public:
    explicit CSftpCalls(CSftpSessions& sessions) : m_sessions(sessions) {}
    // Closes on the server what is still open, without waiting.
    ~CSftpCalls() override { m_descriptors.Clear(); }
    CSftpCalls(const CSftpCalls&) = delete;
    CSftpCalls& operator=(const CSftpCalls&) = delete;

    // Hands visit each name in the folder open at folderFd with its stat (its link not followed) as the
    // listing brings them: no request per name. The link count is known here alone, from the listing's
    // long name (OpenSSH's is a line of ls -l); a stat says 1. Returns 0 or errno.
    int ForEachNameWithStat(int folderFd, const std::function<void(const char*, const struct stat&)>& visit);
    // The size and free space of the drive that holds path (statvfs@openssh.com). 0 or errno (ENOTSUP
    // from a server without it).
    int StatVfs(const std::string& path, struct statvfs* st);
    // The server's extensions by name; what a copy keeps depends on some (hardlink@openssh.com,
    // posix-rename@openssh.com, fsync@openssh.com, lsetstat@openssh.com).
    bool HasExtension(const std::string& name) const { return m_sessions.First().HasExtension(name); }

    int FstatAt(int dirFd, const char* name, struct stat* st, int flags) override;
    int FstatAtMarked(int dirFd, const char* name, struct stat* st, bool* noDump) override;
    int Fstat(int fd, struct stat* st) override;
    int Dup(int fd) override;
    ssize_t Read(int fd, void* data, std::size_t size) override;
    ssize_t Pread(int fd, void* data, std::size_t size, off_t offset) override;
    off_t Lseek(int fd, off_t offset, int whence) override;
    ssize_t ReadLinkAt(int dirFd, const char* name, char* target, std::size_t size) override;
    std::string RealPath(const char* path) override;
    std::string EntryPath(int dirFd, const std::string& name) override;
    int FsyncAndClose(int fd) override;
    // A folder there is listed whole, through a handle of its own.
    int ReadNamesOn(int folderFd, std::size_t wanted, const std::function<void(const char*)>& visit,
                    bool* ended) override;
    ssize_t GetXattr(int fd, const char* entry, const char* name, void* value, std::size_t size) override;
    ssize_t ListXattr(int fd, const char* entry, char* names, std::size_t size) override;
    // What SFTP version 3 carries of an entry: no extended attributes nor special files, times in whole
    // seconds; hard links where the server links (hardlink@openssh.com).
    std::optional<CDriveTraits> KnownDriveTraits() const override;
    ssize_t Write(int fd, const void* data, std::size_t size) override;
    ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset) override;
    ssize_t CopyFileRange(int fromFd, loff_t* fromOffset, int toFd, loff_t* toOffset, std::size_t size) override;
    int Ftruncate(int fd, off_t length) override;
    int Fsync(int fd) override;
    int Close(int fd) override;
    int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) override;
    int LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags) override;
    int UnlinkAt(int dirFd, const char* name, int flags) override;
    int MkdirAt(int dirFd, const char* name, mode_t mode) override;
    int OpenAt(int dirFd, const char* name, int flags, mode_t mode) override;
    // SFTP has no file without a name.
    int OpenUnnamedAt(int dirFd, mode_t mode) override;
    int SymlinkAt(const char* target, int dirFd, const char* name) override;
    int MknodAt(int dirFd, const char* name, mode_t mode, dev_t device) override;
    int SetXattr(int fd, const char* entry, const char* name, const void* value, std::size_t size) override;
    int RemoveXattr(int fd, const char* entry, const char* name) override;
    int Fchmod(int fd, mode_t mode) override;
    int FchmodAt(int dirFd, const char* name, mode_t mode) override;
    int Fchown(int fd, uid_t owner, gid_t group) override;
    int FchownAt(int dirFd, const char* name, uid_t owner, gid_t group) override;
    int Futimens(int fd, const struct timespec times[2]) override;
    int UtimensAt(int dirFd, const char* name, const struct timespec times[2]) override;

private:
    // The open file behind fd, or null with errno set (EBADF, or EISDIR for a folder's).
    std::shared_ptr<CSftpOpenFile> FileOf(int fd, int folderError) const;
    // Removes from after it was renamed, when it was a name these calls linked and is still there.
    void FinishRenameOfLink(const std::string& from);
    int OpenFolderPath(const std::string& path, int flags);
    int OpenFilePath(const std::string& path, int flags, mode_t mode);
    // A change of an entry's attributes through fd, or by path (its link not followed when nofollow).
    int ChangeOf(int fd, const CSftpChange& change);
    // The file fd stands for is changing: listings that hold it are out of date.
    void Changed(int fd);
    int ChangeAt(const std::string& path, const CSftpChange& change, bool nofollow);
    // The stat of what fd stands for (a folder's followed), or of path, with its identity. 0 or errno.
    int StatOf(int fd, struct stat* st);
    int StatAt(const std::string& path, bool follow, struct stat* st);
    // The same, from the listing of its folder where one is kept.
    int ListedStatAt(const std::string& path, bool follow, struct stat* st);
    // The change of owner chown asks for (-1 keeping one), or of times utimensat asks for; current gives
    // the entry's stat when what is kept must be sent again.
    static int OwnerChange(uid_t owner, gid_t group, const std::function<int(struct stat*)>& current,
                           CSftpChange* change);
    static int TimesChange(const struct timespec times[2], const std::function<int(struct stat*)>& current,
                           CSftpChange* change);
    int List(int folderFd, const std::function<void(const char*, const struct stat&)>& visit);

    CSftpConnection& Session() const { return m_sessions.ForThisThread(); }

    CSftpSessions& m_sessions;
    CSftpDescriptors m_descriptors;
    CSftpLinkIdentities m_links;
    CSftpListedStats m_listed;
};
