#include "platform/FolderListing.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

#include "platform/Folders.h"
#include "platform/SftpCalls.h"

namespace {

// Enough to fill a tree's view at once, few enough to show before a large folder is read to its end.
constexpr std::size_t kBatchSize = 64;

// A link to a folder is what a person sees as that folder; a broken link is not one.
bool LeadsToFolder(CSystemCalls& calls, int folderFd, const char* name)
{
    struct stat st = {};
    return calls.FstatAt(folderFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int ReadFolderEntries(CSystemCalls& calls, const std::string& path,
                      const std::function<void(std::vector<CFolderEntry>&&)>& batch)
{
    const int folderFd = OpenFolder(path, calls);
    if (folderFd < 0)
        return errno;
    std::vector<CFolderEntry> entries;
    const auto take = [&](const char* name, const struct stat* st) {
        // The listing's own attributes spare a request per entry; only a link is looked at again.
        const bool isFolder =
            st != nullptr && !S_ISLNK(st->st_mode) ? S_ISDIR(st->st_mode) : LeadsToFolder(calls, folderFd, name);
        entries.push_back({name, isFolder});
        if (entries.size() == kBatchSize)
            batch(std::exchange(entries, {}));
    };
    auto* remote = dynamic_cast<CSftpCalls*>(&calls);
    const int error =
        remote != nullptr
            ? remote->ForEachNameWithStat(folderFd, [&](const char* name, const struct stat& st) { take(name, &st); })
            : ForEachFolderName(
                  folderFd, [&](const char* name) { take(name, nullptr); }, calls);
    calls.Close(folderFd);
    if (!entries.empty())
        batch(std::move(entries));
    return error;
}
