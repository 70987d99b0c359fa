#pragma once

#include <atomic>
#include <string>

#include "platform/CSystemCalls.h"

// A side of a copy that is not the local drive as far as its callers can tell: its folders lie under a
// path no other call can reach (kElsewhere, answered from a folder of the test), and its descriptors are
// numbers of its own that no system call knows. Whatever reaches the copy through anything but this side's
// calls meets a path that is not there or a descriptor that is not open, as it would for a copy on another
// machine. A descriptor of another side handed to it is refused (EXDEV), as across machines.
class CElsewhereCalls final : public CSystemCalls
{
public:
    static constexpr const char* kElsewhere = "/zc-elsewhere-not-on-this-machine";

    explicit CElsewhereCalls(std::string root) : m_strRoot(std::move(root)) {}

    // The descriptors given out and not yet closed.
    int Open() const { return m_nOpen.load(); }

    int FstatAt(int dirFd, const char* name, struct stat* st, int flags) override;
    int FstatAtMarked(int dirFd, const char* name, struct stat* st, bool* noDump) override;
    int Fstat(int fd, struct stat* st) override;
    int Dup(int fd) override;
    ssize_t Read(int fd, void* data, std::size_t size) override;
    ssize_t Pread(int fd, void* data, std::size_t size, off_t offset) override;
    off_t Lseek(int fd, off_t offset, int whence) override;
    ssize_t ReadLinkAt(int dirFd, const char* name, char* target, std::size_t size) override;
    std::string RealPath(const char* path) override;
    int ReadNamesOn(int folderFd, std::size_t wanted, const std::function<void(const char*)>& visit,
                    bool* ended) override;
    ssize_t GetXattr(int fd, const char* entry, const char* name, void* value, std::size_t size) override;
    ssize_t ListXattr(int fd, const char* entry, char* names, std::size_t size) override;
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
    // As over SFTP, no file is made without a name.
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
    // The real descriptor behind one of ours (AT_FDCWD stays), or -1 with errno set for any other.
    static int Real(int fd);
    // One of ours for a real descriptor just opened (or -1 passed on).
    int Ours(int realFd);
    // The real path for a path below kElsewhere; others as they are.
    std::string Here(int dirFd, const char* name) const;

    std::string m_strRoot;
    std::atomic<int> m_nOpen{0};
};
