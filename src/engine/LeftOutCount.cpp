/*
 * Counts, item by item, the entries that exclusion rules leave out of folder items. Each folder
 * original is walked through CountTreeTotals with a callback that tests every entry, counts those
 * left out and returns that answer to the walk, so a folder left out counts once. Items that are
 * not folders add nothing. The stop check runs after each item, so a stop gives nullopt and never
 * a partial count.
 */
#include "engine/LeftOutCount.h"

#include "engine/TreeTotals.h"
#include "platform/CFd.h"
#include "platform/CFolderStack.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// The entries below the folder original that rules leave out; its copy at copyPath is not gone into.
std::uint64_t CountLeftOutBelow(const CExclusionRules& rules, std::string original, const std::string& copyPath,
                                const std::function<bool()>& stopped)
{
    // Drops a trailing separator, but not the lone "/" of the root, so that ParentFolder and
    // LastPathComponent split "/a/b/" as they would "/a/b".
    if (original.size() > 1 && original.ends_with(kSeparator))
        original.pop_back();
    struct stat st = {};
    struct stat copy = {};
    if (::stat(original.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    // A copy that cannot be stat'ed, for example one not made yet, is passed on as an empty stat.
    if (::stat(copyPath.c_str(), &copy) != 0)
        copy = {};
    const CFd parent(OpenFolder(ParentFolder(original)));
    std::uint64_t count = 0;
    CountTreeTotals(parent.Get(), std::string(LastPathComponent(original)), st, copy, CFolderStack::kOpenLevels,
                    stopped, SystemCalls(), [&](int folderFd, const std::string& relative, const struct stat& entry, bool noDump) {
                        const bool leftOut = rules.LeavesOutMarked(noDump) ||
                                             rules.LeavesOutEntry(SystemCalls(), folderFd, relative, entry);
                        count += leftOut ? 1 : 0;
                        return leftOut;
                    });
    return count;
}

} // namespace

std::optional<std::uint64_t> CountLeftOut(const CExclusionRules& rules, const std::vector<CProfileItem>& items,
                                          const std::function<bool()>& stopped)
{
    std::uint64_t count = 0;
    for (const CProfileItem& item : items) {
        if (item.kind == EItemKind::Folder)
            count += CountLeftOutBelow(rules, item.strFrom, item.strTo, stopped);
        // Checked after every item, folders or not, so a stop during a walk ends the whole count
        // with nullopt.
        if (stopped())
            return std::nullopt;
    }
    return count;
}
