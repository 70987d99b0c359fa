/*
 * Sets a mirror's options to use the Trash: entries set aside move into bin, and any entry can be
 * classed as the Trash folder itself, a folder above it, or neither.
 */
#include "engine/TrashDisposal.h"

#include <set>
#include <utility>

#include "platform/CTrashBin.h"
#include "platform/Paths.h"

void KeepInTrash(CTrashBin& bin, const std::string& destination, CMirrorOptions* options)
{
    // bin is captured by reference, so it must outlive every use of these options.
    options->setAside = [&bin](int dirFd, const std::string& name, const std::string& path) {
        return bin.MoveAt(dirFd, name, path).nError;
    };
    // The folders above the Trash, by identity: looked up once, before the run.
    std::set<std::pair<dev_t, ino_t>> above;
    std::string folder = bin.TrashFolderFor(destination);
    // Each folder above the Trash, up to the root, is looked up by stat; one that cannot be
    // stat'ed is left out of the set.
    while (!folder.empty() && folder != "/") {
        folder = ParentFolder(folder);
        struct stat st = {};
        if (::stat(folder.c_str(), &st) == 0)
            above.insert({st.st_dev, st.st_ino});
    }
    options->trashRelation = [&bin, above = std::move(above)](const struct stat& st) {
        if (bin.IsTrashFolder(st))
            return ETrashRelation::Is;
        // Matching device and inode finds a folder above the Trash by identity, whatever path it
        // is reached by.
        return above.count({st.st_dev, st.st_ino}) != 0 ? ETrashRelation::Holds : ETrashRelation::None;
    };
}
