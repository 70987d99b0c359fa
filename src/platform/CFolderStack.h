#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "platform/CFd.h"
#include "platform/CSystemCalls.h"
#include "platform/FolderReading.h"
#include "platform/NameList.h"

// The folders on the way down a walk of a tree, kept instead of recursing so that no depth exhausts the
// stack. Only the deepest few keep their descriptors, so that no depth exhausts the open-file limit
// either: a shallower folder is reopened through ".." (its identity checked) when the walk comes back up.
class CFolderStack
{
public:
    struct CLevel
    {
        CFd folder;
        struct stat st = {};
        CNameList names; // still to visit from nNext on: the folder's, or a piece of them
        std::size_t nNext = 0;
        std::shared_ptr<CFolderReading> pReading; // the pieces still to come, when the folder is read in pieces

        // Replaces names with the folder's next piece (empty once it ended), where pieces are still to come,
        // and lets the reading go once none are. 0 or errno; *last when this piece was the folder's last.
        int ReadNextPiece(bool* last);
    };

    static constexpr std::size_t kOpenLevels = 16;

    // Keeps the descriptors of the deepest openLevels folders, reopened through calls.
    explicit CFolderStack(std::size_t openLevels = kOpenLevels, CSystemCalls& calls = SystemCalls())
        : m_nOpenLevels(openLevels), m_calls(calls)
    {
    }

    bool IsEmpty() const { return m_levels.empty(); }
    std::size_t Depth() const { return m_levels.size(); }
    CLevel& Top() { return m_levels.back(); }
    const CLevel& Top() const { return m_levels.back(); }
    // The level at this depth, 0 for the first folder gone into.
    CLevel& At(std::size_t depth) { return m_levels[depth]; }
    // Whether this folder is already on the way down: entering it again would go round in a circle.
    bool Holds(const struct stat& st) const;
    // Every folder on the way down, by device and inode.
    const std::set<std::pair<dev_t, ino_t>>& Identities() const { return m_identities; }
    // Goes down into an open folder.
    void Push(CFd folder, const struct stat& st, CNameList names = {}, std::shared_ptr<CFolderReading> reading = {});
    // Comes back up one level. Returns 0, or the errno of reopening the folder above (then it stays closed).
    int Pop();

private:
    std::size_t m_nOpenLevels;
    CSystemCalls& m_calls;
    std::vector<CLevel> m_levels;
    std::set<std::pair<dev_t, ino_t>> m_identities;
};
