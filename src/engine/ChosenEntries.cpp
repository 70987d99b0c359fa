/*
 * Narrows chosen entries to those no other chosen entry of the same copy contains, and finds the
 * first reason a restore folder cannot take them all under their own names.
 */
#include "engine/ChosenEntries.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

#include "engine/CopyDrive.h"
#include "platform/Paths.h"

std::vector<CChosenEntry> OutermostChosen(const std::vector<CChosenEntry>& chosen)
{
    std::vector<CChosenEntry> outermost;
    for (const CChosenEntry& entry : chosen) {
        // Dropped when another entry of its item is the copy itself or a path it lies below; equal
        // paths never drop each other. With "" and "a/b" chosen from one item, only "" stays.
        const bool inside = std::any_of(chosen.begin(), chosen.end(), [&entry](const CChosenEntry& other) {
            return other.nItem == entry.nItem && other.strBelow != entry.strBelow &&
                   (other.strBelow.empty() || IsAtOrBelow(entry.strBelow, other.strBelow));
        });
        if (!inside)
            outermost.push_back(entry);
    }
    return outermost;
}

std::string RefusalToMakeIn(const std::vector<CChosenEntry>& chosen, const std::string& folder,
                            const std::vector<std::string>& copies)
{
    for (const std::string& copy : copies) {
        if (IsAtOrBelow(folder, copy) || IsAtOrBelow(folder, RecordsFolderOf(copy)))
            return folder + " is inside the backup copy " + copy + "; choose a folder outside it.";
    }
    std::set<std::string> names;
    for (const CChosenEntry& entry : chosen) {
        if (!names.insert(entry.strName).second)
            return "Two of the chosen entries are named \"" + entry.strName + "\"; restore them one at a time.";
        struct stat st = {};
        // lstat does not follow links, so a dangling link under the name counts as taken.
        if (::lstat(JoinPath(folder, entry.strName).c_str(), &st) == 0)
            return "\"" + entry.strName + "\" is in " + folder + " already; choose an empty folder, or move it away.";
    }
    return {};
}
