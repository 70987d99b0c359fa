#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "engine/MirrorChanges.h"
#include "platform/CFolderStack.h"

// What a mirror's walk and the applier that carries out its decisions both speak of.

// An entry: the folder it is in, its name there, and its path for messages.
struct CPlace
{
    int nDirFd;
    std::string strName;
    std::string strPath;
};

// The copies into a folder still under way, counted so that the folder gets its own mode and times after
// the last of them.
struct CFolderWork
{
    std::atomic<int> nOpen{1}; // batches not yet copied, plus one while the walk is in the folder
    std::function<void()> finish;
};

// What the walk keeps for each folder on its way down, beside the two folder stacks. The running paths
// below are cut back to the lengths of the folder above when the walk leaves this one.
struct CFolderFrame
{
    std::size_t nParentSourceLength;
    std::size_t nParentDestinationLength;
    std::size_t nParentRelativeLength;
    bool bNew;                  // made by this run: nothing in it is stale
    bool bCopyOpen;             // the copy's folder is open on the walk's stack (not in a plan's new folder)
    struct stat found;          // the copy's folder as found: its mode is given back if the walk stops
    std::string strStandsInFor; // made under a temporary name to replace the entry of this name
    // Entries made in it inherit an ACL: known at once for a folder this run made, looked up when the first
    // entry is made in one it found.
    mutable std::optional<bool> defaultAcl;
    std::shared_ptr<CFolderWork> pWork;
    bool bPart = false; // a part of the folder's entries, handed over by the walk that went into it
};

// A file of the walk's folder to be copied with the others: its name, and what putting it there changes.
struct CFileJob
{
    std::string strName;
    struct stat sourceStat;
    EChange change;
};

// One thread's walk of a branch of the tree: the folders on its way down, in the source and in the copy,
// with what it keeps for each. Paths of the folder being walked: in the source and in the copy for
// messages, and as it really is below the copy's folder (with the temporary names of folders not yet in
// place).
struct CWalk
{
    CWalk(std::size_t openLevels, CSystemCalls& sourceCalls, CSystemCalls& destinationCalls)
        : sourceFolders(openLevels, sourceCalls), destinationFolders(openLevels, destinationCalls)
    {
    }

    CFolderStack sourceFolders;
    CFolderStack destinationFolders;
    std::vector<CFolderFrame> frames;
    std::string strSourcePath;
    std::string strDestinationPath;
    std::string strRelative;
    std::vector<CFileJob> batch;             // copied with the other files of the folder
    std::set<std::pair<dev_t, ino_t>> above; // the source folders above the branch
    std::size_t nShareFrom = 0;              // the folders above this depth have no entries left to share

    // Whether the source folder is on the way down to here: entering it would go round in a circle.
    bool LeadsBack(const struct stat& st) const;
};

// The copy of a file that has more names in the source, for its other names to link to.
struct CLinkedCopy
{
    std::string strFolder; // the folder it is in, below the copy's folder
    std::string strName;
    struct stat identity;
};

// What putting an entry of sourceMode's kind in place changes, given what stands there now (null: nothing).
EChange ChangeFor(const struct stat* destinationStat, mode_t sourceMode);
