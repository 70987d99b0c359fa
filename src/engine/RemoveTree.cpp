#include "engine/RemoveTree.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CTreeWalk.h"
#include "platform/Folders.h"
#include "platform/CSystemCalls.h"

namespace {

// Opens a folder that is about to go, giving its owner the rights that takes: a read-only folder in a
// copy is the owner's to remove.
CFd OpenForRemoval(CSystemCalls& calls, int dirFd, const std::string& name, struct stat* st)
{
    CFd folder(OpenFolderAt(dirFd, name, calls), calls);
    if (!folder.IsOpen() && errno == EACCES && ::geteuid() != 0 && calls.FchmodAt(dirFd, name.c_str(), S_IRWXU) == 0)
        folder.Reset(OpenFolderAt(dirFd, name, calls));
    if (!folder.IsOpen() || calls.Fstat(folder.Get(), st) != 0)
        return CFd();
    if (::geteuid() != 0 && (st->st_mode & S_IRWXU) != S_IRWXU)
        calls.Fchmod(folder.Get(), (st->st_mode & 07777) | S_IRWXU);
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
    CTreeWalk walk(ENameOrder::ListedFirst, CFolderStack::kOpenLevels, calls);
    const auto enter = [&](int parentFd, const std::string& folderName) {
        struct stat st = {};
        CFd folder = OpenForRemoval(calls, parentFd, folderName, &st);
        note(folder.IsOpen() ? walk.Enter(parentFd, folderName, std::move(folder), st) : errno);
    };
    enter(dirFd, name);
    // Each entry is unlinked first: only what turns out to be a folder is gone into, and goes once emptied.
    const int lost = walk.Run(
        [&](int folderFd, const std::string& child) {
            if (calls.UnlinkAt(folderFd, child.c_str(), 0) == 0 || errno == ENOENT)
                return true;
            if (errno == EISDIR || errno == EPERM)
                enter(folderFd, child);
            else
                note(errno);
            return true;
        },
        [&](int parentFd, const std::string& folderName) {
            if (calls.UnlinkAt(parentFd, folderName.c_str(), AT_REMOVEDIR) != 0)
                note(errno);
        });
    return lost != 0 ? lost : firstError;
}
