#include "engine/RemoveTree.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CFolderStack.h"
#include "platform/Folders.h"
#include "platform/CSystemCalls.h"

namespace {

// Opens a folder that is about to go, giving its owner the rights that takes: a read-only folder in a
// copy is the owner's to remove.
CFd OpenForRemoval(int dirFd, const std::string& name, struct stat* st)
{
    CFd folder(OpenFolderAt(dirFd, name));
    if (!folder.IsOpen() && errno == EACCES && ::geteuid() != 0 && ::fchmodat(dirFd, name.c_str(), S_IRWXU, 0) == 0)
        folder.Reset(OpenFolderAt(dirFd, name));
    if (!folder.IsOpen() || ::fstat(folder.Get(), st) != 0)
        return CFd();
    if (::geteuid() != 0 && (st->st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(folder.Get(), (st->st_mode & 07777) | S_IRWXU);
    return folder;
}

} // namespace

int RemoveTreeAt(CSystemCalls& calls, int dirFd, const std::string& name)
{
    if (calls.UnlinkAt(dirFd, name.c_str(), 0) == 0 || errno == ENOENT)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return errno;
    int firstError = 0;
    const auto note = [&firstError](int error) {
        if (firstError == 0)
            firstError = error;
    };
    CFolderStack folders;
    std::vector<std::string> namesInParent; // each level's own name, to remove it once it is empty
    const auto enter = [&](int parentFd, const std::string& folderName) {
        struct stat st = {};
        CFd folder = OpenForRemoval(parentFd, folderName, &st);
        int error = folder.IsOpen() ? 0 : errno;
        CNameList names =
            error == 0 ? ReadFolderNames(folder.Get(), static_cast<std::uint64_t>(st.st_size), &error) : CNameList();
        if (error != 0)
            return note(error);
        folders.Push(std::move(folder), st, std::move(names));
        namesInParent.push_back(folderName);
    };
    enter(dirFd, name);
    while (!folders.IsEmpty()) {
        CFolderStack::CLevel& level = folders.Top();
        if (level.nNext < level.names.size()) {
            const std::string child(level.names[level.nNext++]);
            if (calls.UnlinkAt(level.folder.Get(), child.c_str(), 0) == 0 || errno == ENOENT)
                continue;
            if (errno == EISDIR || errno == EPERM)
                enter(level.folder.Get(), child);
            else
                note(errno);
            continue;
        }
        const std::string done = namesInParent.back();
        namesInParent.pop_back();
        if (const int error = folders.Pop(); error != 0)
            return error;
        const int parentFd = folders.IsEmpty() ? dirFd : folders.Top().folder.Get();
        if (calls.UnlinkAt(parentFd, done.c_str(), AT_REMOVEDIR) != 0)
            note(errno);
    }
    return firstError;
}
