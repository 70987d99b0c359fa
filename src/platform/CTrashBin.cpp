/*
 * Sends each entry to the trash of the mount it is on and hands the move to that mount's
 * CTrashFolder, kept in a map keyed by mount id. A path is mapped to a mount through its nearest
 * existing folder, while an entry already open in a folder is looked up by its own mount id.
 * FolderOn opens each trash at most once under m_lock and repairs it before first use, and Flush
 * ends the batch of every trash kept.
 */
#include "platform/CTrashBin.h"

#include <cerrno>
#include <fcntl.h>
#include <vector>

#include "platform/CClock.h"
#include "platform/CTrashFolder.h"
#include "platform/MountTable.h"
#include "platform/Paths.h"
#include "platform/TrashInfo.h"

namespace {

// The mount path is on, or, when it is missing, the mount it would be on: that of the nearest folder
// above it that is there.
int MountIdOfNearest(std::string path, int flags, std::uint64_t* id)
{
    // Trailing separators are dropped so that "/a/b/" is handled as "/a/b"; a lone "/" is kept.
    while (path.size() > 1 && EndsWithSeparator(path))
        path.pop_back();
    for (;;) {
        const int error = MountIdAt(AT_FDCWD, path.c_str(), flags, id);
        // Only a missing path climbs further, so reaching "/" or "." or hitting any other error
        // ends the search with that result.
        if ((error != ENOENT && error != ENOTDIR) || path == "/" || path == ".")
            return error;
        path = ParentFolder(path);
    }
}

} // namespace

CTrashBin::CTrashBin(std::string homeTrash, const CClock& clock, CSystemCalls& calls)
    : m_strHomeTrash(std::move(homeTrash)), m_clock(clock), m_calls(calls)
{
}

CTrashBin::~CTrashBin()
{
    Flush();
}

int CTrashBin::PrepareFor(const std::string& path)
{
    // Every way of finding no trash, including a failed mount lookup, is reported as EXDEV.
    return FolderFor(path) != nullptr ? 0 : EXDEV;
}

std::string CTrashBin::TrashFolderFor(const std::string& path)
{
    const CTrashFolder* folder = FolderFor(path);
    return folder != nullptr ? folder->Path() : std::string();
}

bool CTrashBin::IsTrashFolder(const struct stat& st) const
{
    const std::lock_guard lock(m_lock);
    for (const auto& [mountId, folder] : m_folders) {
        if (folder->IsGuarded(st))
            return true;
    }
    return false;
}

CTrashed CTrashBin::MoveAt(int dirFd, const std::string& name, const std::string& originalPath)
{
    CTrashed trashed;
    const std::string wanted(LastPathComponent(originalPath));
    std::uint64_t mountId = 0;
    mode_t type = 0;
    // Because no link is followed, a link is trashed as itself on its own mount, and type marks a
    // folder for the size cache.
    trashed.nError = wanted.empty() ? EINVAL : MountIdAt(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, &mountId, &type);
    if (trashed.nError != 0)
        return trashed;
    CTrashFolder* folder = FolderOn(mountId);
    if (folder == nullptr) {
        trashed.nError = EXDEV;
        return trashed;
    }
    trashed.strTrashFolder = folder->Path();
    trashed.nError = folder->Move(dirFd, name, S_ISDIR(type), wanted,
                                  TrashInfoText(folder->PathInInfo(originalPath), m_clock.Now()), &trashed.strName);
    return trashed;
}

int CTrashBin::Flush()
{
    // Folders are gathered under the lock and flushed outside it, so a slow sync never blocks
    // other threads; the map is never erased from, so the pointers stay valid.
    std::vector<CTrashFolder*> folders;
    {
        const std::lock_guard lock(m_lock);
        for (const auto& [mountId, folder] : m_folders)
            folders.push_back(folder.get());
    }
    int firstError = 0;
    for (CTrashFolder* folder : folders) {
        // Every trash is flushed even after one fails, and only the first nonzero errno is kept.
        if (const int error = folder->Flush(); firstError == 0)
            firstError = error;
    }
    return firstError;
}

CTrashFolder* CTrashBin::FolderFor(const std::string& path)
{
    std::uint64_t mountId = 0;
    return MountIdOfNearest(path, AT_SYMLINK_NOFOLLOW, &mountId) == 0 ? FolderOn(mountId) : nullptr;
}

CTrashFolder* CTrashBin::FolderOn(std::uint64_t mountId)
{
    // A trash once found serves the whole session; one that cannot be had is looked for again next time.
    const std::lock_guard lock(m_lock);
    if (const auto found = m_folders.find(mountId); found != m_folders.end())
        return found->second.get();
    CTrashPlace place = IsOnHomeTrashMount(mountId) ? OpenHomeTrash(m_calls, m_strHomeTrash)
                                                     : OpenVolumeTrash(m_calls, mountId);
    if (!place.trash.IsOpen())
        return nullptr;
    auto folder = std::make_unique<CTrashFolder>(m_calls, std::move(place), mountId, m_temps);
    if (!folder->IsOpen())
        return nullptr;
    // Repair runs under m_lock and before the folder enters the map, so no move can reach it
    // midway.
    folder->Repair();
    return m_folders.emplace(mountId, std::move(folder)).first->second.get();
}

bool CTrashBin::IsOnHomeTrashMount(std::uint64_t mountId) const
{
    // The home trash may be a link the person made to another mount: its own mount is the one it leads to.
    std::uint64_t homeMount = 0;
    return MountIdOfNearest(m_strHomeTrash, 0, &homeMount) == 0 && homeMount == mountId;
}
