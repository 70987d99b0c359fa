/*
 * Sums the disk blocks of an entry and, for a folder, of everything CTreeWalk reaches below it.
 * Entries whose stat fails or that lie on another device add nothing and are not gone into.
 */
#include "platform/DiskUse.h"

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <utility>

#include "platform/CTreeWalk.h"

namespace {

std::uint64_t BlockBytes(const struct stat& st)
{
    // st_blocks counts 512-byte units whatever the block size: 8 blocks give 4096 bytes.
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

} // namespace

std::uint64_t DiskUseAt(int dirFd, const std::string& name, CSystemCalls& calls)
{
    struct stat top = {};
    if (calls.FstatAt(dirFd, name.c_str(), &top, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    std::uint64_t bytes = BlockBytes(top);
    std::set<std::pair<dev_t, ino_t>> linkedSeen;
    CTreeWalk walk(ENameOrder::AsListed, CFolderStack::kOpenLevels, calls);
    if (S_ISDIR(top.st_mode))
        walk.Enter(dirFd, name, top);
    // A way back up that is lost ends the count: what was counted so far stands.
    walk.Run([&](int folderFd, const std::string& child) {
        struct stat st = {};
        if (calls.FstatAt(folderFd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != top.st_dev)
            return true;
        // Only the first name met of a file with several links adds its blocks; later names with
        // the same device and inode are passed over.
        if (!S_ISDIR(st.st_mode) && st.st_nlink > 1 && !linkedSeen.insert({st.st_dev, st.st_ino}).second)
            return true;
        bytes += BlockBytes(st);
        if (S_ISDIR(st.st_mode))
            walk.Enter(folderFd, child, st);
        return true;
    });
    return bytes;
}
