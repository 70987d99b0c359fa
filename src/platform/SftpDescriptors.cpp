/*
 * Hands out descriptor numbers from kFirst upward, each mapped under one lock to a remote path
 * and, for a file, a shared open handle. A count of descriptors per file decides when Remove hands
 * the file back for closing. PathAt builds normal paths from folder descriptors, and Moved keeps
 * the paths of open descriptors in step with renames.
 */
#include "platform/SftpDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <vector>

std::string NormalRemotePath(const std::string& path)
{
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> names;
    std::istringstream stream(path);
    for (std::string name; std::getline(stream, name, '/');) {
        if (name.empty() || name == ".")
            continue;
        // A ".." drops the last name unless there is none or it is itself "..". At the root it is
        // dropped ("/../x" is "/x"), while a relative path keeps it ("a/../../b" is "../b").
        if (name == ".." && !names.empty() && names.back() != "..")
            names.pop_back();
        else if (name != ".." || !absolute)
            names.push_back(name);
    }
    std::string normal = absolute ? "/" : "";
    for (const std::string& name : names)
        normal += (normal.empty() || normal.back() == '/' ? "" : "/") + name;
    // An empty result, as from "" or "a/..", is ".".
    return normal.empty() ? "." : normal;
}

int CSftpDescriptors::Add(std::string path, std::shared_ptr<CSftpOpenFile> file)
{
    CMutexLock lock(m_mutex);
    const int fd = m_nNext++;
    // Counted per open file, so that descriptors made by Dup share one handle and only the last
    // Remove hands it back.
    if (file)
        ++m_references[file.get()];
    m_open[fd] = {std::move(path), std::move(file)};
    return fd;
}

int CSftpDescriptors::Dup(int fd)
{
    CDescriptor descriptor;
    if (!Find(fd, &descriptor))
        return -1;
    return Add(descriptor.strPath, descriptor.pFile);
}

bool CSftpDescriptors::Find(int fd, CDescriptor* descriptor) const
{
    CMutexLock lock(m_mutex);
    const auto found = m_open.find(fd);
    if (found == m_open.end()) {
        errno = EBADF;
        return false;
    }
    *descriptor = found->second;
    return true;
}

bool CSftpDescriptors::Remove(int fd, std::shared_ptr<CSftpOpenFile>* lastOfFile)
{
    CMutexLock lock(m_mutex);
    const auto found = m_open.find(fd);
    if (found == m_open.end()) {
        errno = EBADF;
        return false;
    }
    std::shared_ptr<CSftpOpenFile> file = std::move(found->second.pFile);
    m_open.erase(found);
    // While other descriptors still share the file, *lastOfFile is left as it was.
    if (file && --m_references[file.get()] == 0) {
        m_references.erase(file.get());
        *lastOfFile = std::move(file);
    }
    return true;
}

void CSftpDescriptors::Moved(const std::string& from, const std::string& to)
{
    CMutexLock lock(m_mutex);
    for (auto& [fd, descriptor] : m_open) {
        std::string& path = descriptor.strPath;
        // The check after the prefix keeps "/ab" from following a move of "/a", while "/a" and
        // "/a/b" follow it.
        if (path.rfind(from, 0) == 0 && (path.size() == from.size() || path[from.size()] == '/'))
            path.replace(0, from.size(), to);
    }
}

void CSftpDescriptors::Clear()
{
    std::map<int, CDescriptor> open;
    {
        CMutexLock lock(m_mutex);
        // The descriptors are swapped out under the lock and released only when open goes out of
        // scope after it, so no file's destructor, which sends its close, runs while the lock is
        // held.
        open.swap(m_open);
        m_references.clear();
    }
}

bool CSftpDescriptors::PathAt(int dirFd, const char* name, std::string* path) const
{
    const std::string relative(name);
    if (relative.empty()) {
        errno = ENOENT;
        return false;
    }
    if (relative.front() == '/' || dirFd == AT_FDCWD) {
        *path = NormalRemotePath(relative);
        return true;
    }
    CDescriptor folder;
    if (!Find(dirFd, &folder))
        return false;
    if (folder.pFile) {
        errno = ENOTDIR;
        return false;
    }
    *path = NormalRemotePath(folder.strPath + "/" + relative);
    return true;
}
