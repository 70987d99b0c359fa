#include "platform/DiskUse.h"

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <utility>

#include "platform/CFolderStack.h"
#include "platform/Folders.h"

namespace {

std::uint64_t BlockBytes(const struct stat& st)
{
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

} // namespace

std::uint64_t DiskUseAt(int dirFd, const std::string& name)
{
    struct stat top = {};
    if (::fstatat(dirFd, name.c_str(), &top, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    std::uint64_t bytes = BlockBytes(top);
    std::set<std::pair<dev_t, ino_t>> linkedSeen;
    CFolderStack folders;
    const auto enter = [&folders](int parentFd, const std::string& folderName) {
        CFd folder(OpenFolderAt(parentFd, folderName));
        struct stat st = {};
        int error = 0;
        if (!folder.IsOpen() || ::fstat(folder.Get(), &st) != 0)
            return;
        CNameList names = ReadFolderNames(folder.Get(), static_cast<std::uint64_t>(st.st_size), &error);
        folders.Push(std::move(folder), st, std::move(names));
    };
    if (S_ISDIR(top.st_mode))
        enter(dirFd, name);
    while (!folders.IsEmpty()) {
        CFolderStack::CLevel& level = folders.Top();
        if (level.nNext == level.names.size()) {
            if (folders.Pop() != 0)
                break; // the way back up is lost: what was counted so far stands
            continue;
        }
        const std::string child(level.names[level.nNext++]);
        struct stat st = {};
        if (::fstatat(level.folder.Get(), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != top.st_dev)
            continue;
        if (!S_ISDIR(st.st_mode) && st.st_nlink > 1 && !linkedSeen.insert({st.st_dev, st.st_ino}).second)
            continue;
        bytes += BlockBytes(st);
        if (S_ISDIR(st.st_mode))
            enter(level.folder.Get(), child);
    }
    return bytes;
}
