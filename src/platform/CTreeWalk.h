#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "platform/CFd.h"
#include "platform/CFolderStack.h"

// The order a walk visits a folder's names in: as the file system lists them, read a piece at a time as
// the walk goes (the cheapest, and a folder is never held whole); the same, the whole folder listed before
// its first entry is visited (a walk that removes entries: a folder changed while it is read may list some
// of its names twice or not at all); or in byte order, so that a walk of two trees in step meets the names
// of both in one pass.
enum class ENameOrder
{
    AsListed,
    ListedFirst,
    Sorted
};

// A depth-first walk of a tree through descriptors, never through a symbolic link. The caller looks at
// each entry of the deepest folder and decides whether to go into it; a folder is left once everything
// below it was visited (what a removal or a size count needs). The folders on the way down are kept on a
// CFolderStack, so no depth exhausts the stack or the open-file limit.
//
// Run drives one walk. Its steps are public too, so that a comparison can drive two walks in step.
class CTreeWalk
{
public:
    // The tree is read through calls, those of the side it is on.
    explicit CTreeWalk(ENameOrder order = ENameOrder::AsListed, std::size_t openLevels = CFolderStack::kOpenLevels,
                       CSystemCalls& calls = SystemCalls());

    // Goes into the folder name inside parentFd (for the first folder, the walk's start), st its stat,
    // opened here without following a link: its entries are visited next. Returns 0, or the errno of
    // opening it or reading its names; then it is not gone into.
    int Enter(int parentFd, const std::string& name, const struct stat& st);
    // The same for a folder the caller opened.
    int Enter(int parentFd, const std::string& name, CFd folder, const struct stat& st);

    bool IsEmpty() const { return m_folders.IsEmpty(); }
    // The deepest folder gone into.
    int Folder() const;
    // Whether the deepest folder has entries still to visit, reading its next piece when it is read in
    // pieces; the next one's name; the same name, taken.
    bool HasNext();
    std::string_view PeekName() const;
    std::string TakeName();
    // Leaves the deepest folder, giving its name. Returns 0, or the errno of reopening the folder above:
    // then the way back up is lost, and the rest of the walk with it.
    int Leave(std::string* name = nullptr);
    // The errno of reading the deepest folder's names after it was gone into, once HasNext said there were no
    // more: those not read were never visited. 0 when it was read to its end.
    int ListingError() const { return m_nListingError; }
    // Whether st is a folder on the way down to here: going into it would go round in a circle.
    bool Holds(const struct stat& st) const { return m_folders.Holds(st); }
    // Where the deepest folder lies below the first, each name followed by a separator; empty in the first.
    std::string_view PathBelowStart() const;

    // Walks what was gone into to its end: visit(folderFd, name) for each entry, which may go into it with
    // Enter, and returns false to end the walk there; left(parentFd, name) for each folder once all below
    // it was visited. Returns 0, or the errno of a way back up that was lost.
    using Visit = std::function<bool(int folderFd, const std::string& name)>;
    using Left = std::function<void(int parentFd, const std::string& name)>;
    int Run(const Visit& visit, const Left& left = {});

    CSystemCalls& Calls() const { return m_calls; }

private:
    CSystemCalls& m_calls;
    CFolderStack m_folders;
    ENameOrder m_order;
    int m_nListingError = 0;
    int m_nStartFd = -1;                   // the folder the first one is in
    std::string m_strNames;                // the name of each folder gone into, followed by a separator
    std::vector<std::size_t> m_nameStarts; // where each of them starts in m_strNames
};
