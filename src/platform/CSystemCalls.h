#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/CDriveTraits.h"

// The calls through which one side of a copy (the originals, or the copy) is read and written. Whatever
// reads a tree or writes to a drive is handed them, as LevelDB's code is handed an Env: the program passes
// SystemCalls(), the local drive's, which make each call and nothing more; a test passes its own, to make
// exactly one call fail (a full disk on write, a failing device on fsync or close, a file system that
// cannot swap two entries) or to stop the process dead at one of them, as a kill at that instant would;
// another machine's side answers the same calls over its connection. Descriptors are the side's own: they
// are handed back only to the calls of the side that gave them out. Each returns what the system call
// returns, with errno set on failure.
class CSystemCalls
{
public:
    virtual ~CSystemCalls() = default;

    // Reading.
    // fstatat; flags AT_SYMLINK_NOFOLLOW for an entry named in a folder.
    virtual int FstatAt(int dirFd, const char* name, struct stat* st, int flags);
    // The same for an entry named in a folder, its link not followed, with whether it is marked to be
    // left out of backups (chattr +d, the nodump attribute) in *noDump: one call for both, as statx gives
    // them. A side that cannot tell says it is not.
    virtual int FstatAtMarked(int dirFd, const char* name, struct stat* st, bool* noDump);
    virtual int Fstat(int fd, struct stat* st);
    // Another descriptor of the same open entry (fcntl F_DUPFD_CLOEXEC).
    virtual int Dup(int fd);
    virtual ssize_t Read(int fd, void* data, std::size_t size);
    virtual ssize_t Pread(int fd, void* data, std::size_t size, off_t offset);
    // lseek, for SEEK_DATA and SEEK_HOLE: where a sparse file's data lies.
    virtual off_t Lseek(int fd, off_t offset, int whence);
    virtual ssize_t ReadLinkAt(int dirFd, const char* name, char* target, std::size_t size);
    // Where path really is, every link on the way followed (realpath); empty with errno set when it cannot
    // be found.
    virtual std::string RealPath(const char* path);
    // A path these calls take for the entry name in the folder dirFd, reached through the folder as found
    // already: through /proc/self/fd here, by the folder's own path on another machine.
    virtual std::string EntryPath(int dirFd, const std::string& name);
    // Hands visit the names in a folder, from its first, without "." and "..". Returns 0 or errno.
    int ForEachName(int folderFd, const std::function<void(const char*)>& visit);
    // Goes on reading a folder's names from where the last read of its open file left off, until at least
    // wanted names were handed to visit or the folder ended (then *ended). A large folder is read this way a
    // piece at a time, never held whole. A side that can only list a folder whole lists it whole.
    virtual int ReadNamesOn(int folderFd, std::size_t wanted, const std::function<void(const char*)>& visit,
                            bool* ended);
    // The extended attributes of the entry open at fd or, when entry is given, of the entry of that name in
    // the folder fd, which is not followed.
    virtual ssize_t GetXattr(int fd, const char* entry, const char* name, void* value, std::size_t size);
    virtual ssize_t ListXattr(int fd, const char* entry, char* names, std::size_t size);
    // What the side's drive can hold, where the side knows it without looking (another machine's); the
    // local drive's is found folder by folder (DriveTraits.h).
    virtual std::optional<CDriveTraits> KnownDriveTraits() const { return std::nullopt; }

    // Changing.

    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset);
    virtual ssize_t CopyFileRange(int fromFd, loff_t* fromOffset, int toFd, loff_t* toOffset, std::size_t size);
    virtual int Ftruncate(int fd, off_t length);
    virtual int Fsync(int fd);
    // A failed close frees the descriptor all the same.
    virtual int Close(int fd);
    // Fsync, then Close whatever came of it; the first failure's errno. Another machine is asked for both
    // at once, saving a round trip per file.
    virtual int FsyncAndClose(int fd);
    // renameat2; flags 0 for a plain rename, RENAME_EXCHANGE or RENAME_NOREPLACE.
    virtual int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags);
    virtual int LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags);
    virtual int UnlinkAt(int dirFd, const char* name, int flags);
    virtual int MkdirAt(int dirFd, const char* name, mode_t mode);
    // openat; flags with O_CREAT when it makes a file.
    virtual int OpenAt(int dirFd, const char* name, int flags, mode_t mode);
    // A new file in the folder dirFd, open for writing, without a name until GiveNameAt gives it one
    // (O_TMPFILE): nothing of it is seen before, and nothing is left of it if the process dies first. -1
    // with errno set where the drive cannot make one (EOPNOTSUPP, or EISDIR from an older kernel).
    virtual int OpenUnnamedAt(int dirFd, mode_t mode);
    // Gives the file open at fd, made by OpenUnnamedAt, the name in dirFd; EEXIST when something stands there.
    virtual int GiveNameAt(int fd, int dirFd, const char* name);
    virtual int SymlinkAt(const char* target, int dirFd, const char* name);
    virtual int MknodAt(int dirFd, const char* name, mode_t mode, dev_t device);
    virtual int SetXattr(int fd, const char* entry, const char* name, const void* value, std::size_t size);
    virtual int RemoveXattr(int fd, const char* entry, const char* name);
    // An entry's mode, owner and times: through its descriptor, or by name in a folder, never following it.
    virtual int Fchmod(int fd, mode_t mode);
    virtual int FchmodAt(int dirFd, const char* name, mode_t mode);
    virtual int Fchown(int fd, uid_t owner, gid_t group);
    virtual int FchownAt(int dirFd, const char* name, uid_t owner, gid_t group);
    virtual int Futimens(int fd, const struct timespec times[2]);
    virtual int UtimensAt(int dirFd, const char* name, const struct timespec times[2]);
};

// The local drive's calls themselves.
CSystemCalls& SystemCalls();
