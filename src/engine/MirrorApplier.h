#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>

#include "engine/MirrorWalk.h"
#include "platform/CFd.h"

// Carries out what a mirror's walk decides, entry by entry. The walk reads both trees and decides what
// each entry needs; it writes nothing itself. A run's applier writes the copy (CMirrorWriter); a plan's
// records what a run would do (CPlanRecorder), so that a plan is the same walk making the same decisions.
class CMirrorApplier
{
public:
    virtual ~CMirrorApplier() = default;

    // Whether the copy is written at all: a plan's walk goes on below folders that are still to be made.
    virtual bool Writes() const = 0;

    // The copy's entry is its source's already; now is how it stands, its time counted as the source's.
    // What else differs (mode, owner, attributes) is set.
    virtual void KeepEntry(const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                           const struct stat& now) = 0;
    // A file of the source goes to copy's place, over what stands there (copyStat; null when nothing does).
    virtual void PutFile(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                         const struct stat* copyStat) = 0;
    // The same for a name of a file that has several, in the folder folderRelative of the copy; returns the
    // copy, for the file's other names to link to.
    virtual std::optional<CLinkedCopy> PutLinkedFile(const CPlace& source, const struct stat& sourceStat,
                                                     const CPlace& copy, const struct stat* copyStat,
                                                     const std::string& folderRelative) = 0;
    // Makes a name of a file the copy that its other names share; false when it is to be copied on its own.
    virtual bool LinkName(const std::string& folderRelative, const CLinkedCopy& shared, const CPlace& name,
                          const struct stat* nameStat) = 0;
    // A symbolic link (to target), a FIFO, a socket or a device goes to copy's place.
    virtual void PutSpecial(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                            const struct stat* copyStat, const std::string& target) = 0;
    // The folder of the copy for the walk to go into: the one at copy's place, or, when isNew, one made
    // under realName in place of what stands there (exists). False when it failed, reported; a plan's new
    // folder stays closed.
    virtual bool OpenFolder(const CPlace& copy, bool isNew, bool exists, const std::string& realName, CFd* folder,
                            struct stat* folderStat) = 0;
    // An entry of the copy's folder the walk is in (open at folderFd) that its source folder lacks.
    virtual void RemoveStale(const CWalk& walk, int folderFd, const std::string& name) = 0;
    // The files PutFile queued in the walk's folder go to be copied; the walk goes on meanwhile.
    virtual void SendFiles(CWalk& walk) = 0;
    // The walk leaves a folder it went into itself (frame): its copy gets its own mode and times once its
    // files are in, or, where the walk stopped early, the mode it was found with.
    virtual void CompleteFolder(CWalk& walk, const CFolderFrame& frame) = 0;
    // A temporary entry that a run which ended left in a folder of the copy.
    virtual void DropLeftover(int folderFd, const std::string& name) = 0;
    // The end of the item (destination: the copy's path): what waited for it is done, or dropped when
    // anything failed.
    virtual void Finish(const std::string& destination) = 0;
};
