#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/SftpOpenFile.h"
#include "platform/ThreadSafety.h"

// The descriptors an SFTP side gives out: numbers of its own, far above any the process holds, so that
// one handed to a local call fails (EBADF) rather than reaching a local file. Each stands for a remote
// path and, for a file, its open handle, which descriptors made by Dup share.
class CSftpDescriptors
{
public:
    static constexpr int kFirst = 1000000;

    struct CDescriptor
    {
        std::string strPath;
        std::shared_ptr<CSftpOpenFile> pFile; // none for a folder
    };

    // A new descriptor for path (and its file); returns it.
    int Add(std::string path, std::shared_ptr<CSftpOpenFile> file) EXCLUDES(m_mutex);
    // Another descriptor for what fd stands for, or -1 with errno set.
    int Dup(int fd) EXCLUDES(m_mutex);
    // What fd stands for; false with errno EBADF for a descriptor not given out or closed.
    bool Find(int fd, CDescriptor* descriptor) const EXCLUDES(m_mutex);
    // Takes fd out; its file is handed back in *lastOfFile when no other descriptor shares it, for the
    // caller to close. False with errno EBADF for a descriptor not given out.
    bool Remove(int fd, std::shared_ptr<CSftpOpenFile>* lastOfFile) EXCLUDES(m_mutex);
    // The entry at path from is at to now: the descriptors of it, and of what is below it, follow it, as
    // a local descriptor follows its entry.
    void Moved(const std::string& from, const std::string& to) EXCLUDES(m_mutex);
    // Every file still open, taken out, for a side closing down.
    void Clear() EXCLUDES(m_mutex);
    // The path the name in dirFd has: a name from / stands for itself, one relative to AT_FDCWD for
    // itself (the server takes it from the login folder), "." and ".." are resolved by the names alone.
    // False with errno set when dirFd is not a folder descriptor.
    bool PathAt(int dirFd, const char* name, std::string* path) const EXCLUDES(m_mutex);

private:
    mutable CMutex m_mutex;
    std::map<int, CDescriptor> m_open GUARDED_BY(m_mutex);
    std::map<const CSftpOpenFile*, int> m_references GUARDED_BY(m_mutex);
    int m_nNext GUARDED_BY(m_mutex) = kFirst;
};

// path with "." and ".." resolved by its names and repeated separators dropped ("/a/./b/../c" is "/a/c").
std::string NormalRemotePath(const std::string& path);
