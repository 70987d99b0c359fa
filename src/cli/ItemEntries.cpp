/*
 * Maps paths typed on the command line onto a profile's items. TreePath normalises a typed path,
 * and PathBelowOriginal tells whether it is an item's original or lies inside it. FindItemEntries
 * pairs each path with the first item that holds it.
 */
#include "cli/ItemEntries.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "cli/ExitCodes.h"
#include "platform/Paths.h"

std::string TreePath(const std::string& typed)
{
    std::string path = std::filesystem::absolute(typed).lexically_normal().string();
    // Keeps a lone "/": "/home/a/" normalises with its trailing slash, which is removed here to
    // give "/home/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::optional<std::string> PathBelowOriginal(const CProfileItem& item, const std::string& path)
{
    if (path == item.strFrom)
        return std::string();
    const std::string folder = WithTrailingSeparator(item.strFrom);
    // Comparing with the trailing separator keeps the item "/home/a" from claiming "/home/ab/x",
    // since "/home/a/" is not its prefix.
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return std::nullopt;
    return path.substr(folder.size());
}

std::string CItemEntry::Original() const
{
    return strBelow.empty() ? item.strFrom : JoinPath(item.strFrom, strBelow);
}

std::string CItemEntry::InCopy() const
{
    return strBelow.empty() ? item.strTo : JoinPath(item.strTo, strBelow);
}

int FindItemEntries(const std::vector<CProfileItem>& items, const std::vector<std::string>& paths,
                    const std::string& profile, std::vector<CItemEntry>* entries, std::ostream& err)
{
    for (const std::string& typed : paths) {
        const std::string path = TreePath(typed);
        const auto holds = [&path](const CProfileItem& item) { return PathBelowOriginal(item, path).has_value(); };
        // The first item holding the path wins where items nest.
        const auto found = std::find_if(items.begin(), items.end(), holds);
        if (found == items.end()) {
            TellNotAnEntry(typed, profile, err);
            return kExitUsage;
        }
        // found holds the path, so the second PathBelowOriginal call always has a value.
        entries->push_back({*found, *PathBelowOriginal(*found, path)});
    }
    return kExitOk;
}

void TellNotAnEntry(const std::string& path, const std::string& profile, std::ostream& err)
{
    err << "zephyrcask-cli: " << path << " is not an item of " << profile << " nor inside one\n";
}
