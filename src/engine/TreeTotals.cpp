/*
 * Sums the regular files of a tree and their sizes with a CTreeWalk in listed order. meet counts
 * one entry, then enters it only if it is a folder that the walk does not already hold and that is
 * not the skipped one. The walk then hands each child back to be stat'ed, filtered and met.
 */
#include "engine/TreeTotals.h"

#include <fcntl.h>

#include "platform/CTreeWalk.h"
#include "platform/Folders.h"

CTreeTotals CountTreeTotals(int dirFd, const std::string& name, const struct stat& st, const struct stat& skipped,
                            std::size_t openLevels, const std::function<bool()>& stopped, CSystemCalls& calls,
                            const TotalsLeaveOut& leftOut)
{
    CTreeTotals totals;
    CTreeWalk walk(ENameOrder::AsListed, openLevels, calls);
    // Counts an entry, and goes down into it where the mirror would.
    const auto meet = [&](int folderFd, const std::string& entryName, const struct stat& entry) {
        if (S_ISREG(entry.st_mode)) {
            ++totals.nFiles;
            totals.nBytes += static_cast<std::uint64_t>(entry.st_size);
        }
        if (S_ISDIR(entry.st_mode) && !walk.Holds(entry) && !IsSameEntry(entry, skipped))
            walk.Enter(folderFd, entryName, entry);
    };
    // The start entry goes through meet like any child, so a regular file at the root counts
    // itself; leftOut is never asked about the start.
    meet(dirFd, name, st);
    walk.Run([&](int folderFd, const std::string& child) {
        if (stopped())
            return false;
        struct stat childStat = {};
        bool noDump = false;
        // A child whose stat fails counts nothing and is not entered; leftOut gets its path below
        // the start, built from the walk's current prefix plus its name.
        if (calls.FstatAtMarked(folderFd, child.c_str(), &childStat, &noDump) == 0 &&
            !(leftOut && leftOut(folderFd, std::string(walk.PathBelowStart()) + child, childStat, noDump)))
            meet(folderFd, child, childStat);
        return true;
    });
    return totals;
}
