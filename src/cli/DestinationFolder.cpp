/*
 * Turns a typed destination into the form runs use, and checks through the run sides' file calls
 * that it names a folder that exists now, locally or on another machine.
 */
#include "cli/DestinationFolder.h"

#include "cli/ItemEntries.h"
#include "engine/RunSides.h"
#include "platform/FileSystem.h"
#include "platform/RemoteLocation.h"

std::string DestinationFolderOf(const std::string& typed)
{
    return LooksRemote(typed) ? typed : TreePath(typed);
}

bool IsDestinationFolder(const std::string& folder, std::string* problem)
{
    CRunSides sides;
    const std::optional<CRunSide> side = sides.SideOf(folder, problem);
    if (!side)
        return false;
    if (LookUpRoot(side->strPath, *side->pCalls).kind != ERootKind::Folder) {
        *problem = folder + " is not a folder";
        return false;
    }
    return true;
}
