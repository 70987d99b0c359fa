#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "engine/CMirrorRun.h"
#include "engine/CopyProgress.h"
#include "engine/MirrorApplier.h"
#include "engine/MirrorChanges.h"
#include "engine/MirrorResult.h"
#include "engine/MirrorWalk.h"
#include "engine/NameFit.h"
#include "engine/TreeTotals.h"
#include "platform/CFd.h"
#include "platform/NameList.h"
#include "platform/ThreadSafety.h"

// Makes a path an exact copy of another: a file, a link, or a whole folder tree with its contents,
// modes, times, hard links and extended attributes (ACLs and file capabilities among them), and owners
// when run as root: what cp -a keeps.
//
// Nothing of an old copy is lost before its replacement is whole: every file is written under a
// temporary name and renamed into place, so a kill never leaves a partial file under a real name, and
// the temporary entries a killed copy left behind are removed the next time. Removals come last, and
// only when everything else succeeded: entries that the source does not have, and entries of another
// type that an entry of the source replaces (a folder that became a file), stay as they were if anything
// in the item could not be read or written. A source file is copied as one version: one that changes
// while it is copied is copied once more, then reported, its old copy kept; a FIFO or device swapped in
// for a file is never read. Symbolic links are copied as links and never followed, in the source or in
// the copy. The walk never enters the copy itself nor goes round in a circle (bind mounts), and no depth
// of the tree exhausts the stack or the open-file limit. Entries that look unchanged (same type, size
// and modification time) are kept.
//
// The mirror is the walk: it reads both trees and decides what each entry needs. What it decides is
// carried out by an applier (MirrorApplier.h): a run's writes the copy, a plan's records the changes, so
// that what a plan reports is what a run would change, as long as neither tree changes in between.
class CTreeMirror
{
public:
    explicit CTreeMirror(CCopyMonitor& monitor, CMirrorOptions options = {});
    ~CTreeMirror();
    CTreeMirror(const CTreeMirror&) = delete;
    CTreeMirror& operator=(const CTreeMirror&) = delete;

    // Folders above destination are created when missing.
    CMirrorResult Mirror(const std::string& source, const std::string& destination);

private:
    // A name of a source file that has several, waiting for the walk's end, when the copy its names share
    // is decided.
    struct CLinkName
    {
        std::string strSourceFolder; // the folder it is in, below m_sourceParent
        std::string strFolder;       // where it goes, below the copy's folder (new folders' temporary names)
        std::string strName;
        std::string strSourceName; // when the source's own differs (an item's top)
        std::string strPath;       // in the copy, for messages

        const std::string& SourceName() const { return strSourceName.empty() ? strName : strSourceName; }
    };
    // The names of one source file: those kept as the walk met them, by the copy they share (counted, with
    // the first in path order), and those waiting for the walk's end.
    struct CLinkGroup
    {
        struct CKept
        {
            int nNames = 0;
            CLinkName first;
            // What the copy's drive shows of the first name's file, to link more names to it.
            std::pair<dev_t, ino_t> firstIdentity;
        };
        std::map<std::pair<dev_t, ino_t>, CKept> kept;
        std::vector<CLinkName> waiting;
    };
    class CLinkFolders;
    // What stands at a name's two places when its names are mirrored.
    struct CFoundName
    {
        int nSourceError = 0;
        struct stat source = {};
        bool bExists = false; // something stands at its place in the copy
        struct stat destination = {};
    };
    // What the progress window's totals are counted from: the source, and the copy, never gone into.
    struct CTotalsSource
    {
        CFd folder; // the folder the source is in
        std::string strName;
        struct stat st;
        struct stat destinationRoot;
    };

    // The descriptors of a walk are shared out among the walkers, so that all of them together hold
    // no more than one walk alone.
    std::size_t OpenLevelsPerWalk() const;
    // Starts counting the totals on a thread of its own; the ledger calls it once the monitor wants them.
    void StartTotals();
    CTreeTotals CountTree(const CTotalsSource& from);
    void Walk(CWalk& walk);
    void MirrorEntry(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination);
    void EnterFolder(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                     bool destinationIsFolder, bool destinationExists);
    // Hands each entry of the copy's folder that its source folder lacks to the applier: once the source
    // folder was read to its end, names noted. spared: names of the copy that are not stale either;
    // wholeSource: the source's names, where a drive folds case (and the folder was read whole).
    void FindStaleEntries(CWalk& walk, int copyFd, const CFolderReading& source, const std::set<std::string>& spared,
                          const CNameList* wholeSource);
    // Reads the next piece of names of a folder read in pieces, once the walk visited the last piece's.
    void ReadNextPiece(CWalk& walk, CFolderStack::CLevel& folder);
    // Takes out of a source folder's names the temporary names that ended runs left, where the run asks.
    void DropSourceLeftovers(CNameList* names) const;
    // Whether the copy's drive holds every name the source's can.
    bool NamesFitAsTheyAre() const;
    // Whether either drive finds an entry under any case of its name.
    bool FoldsCase() const;
    // Whether the profile's exclusions leave out the entry of the source at sourcePath.
    bool IsLeftOut(const std::string& sourcePath, bool isFolder, bool noDump) const;
    // The same for the entry at relative below the mirror's root, by its patterns alone.
    bool LeavesOutBelowRoot(const std::string& relative, bool isFolder) const;
    // The path the rules judge for the entry at relative below the mirror's root: they are written from
    // the item's root, which a run below it does not start from.
    std::string RulePathOf(const std::string& relative) const;
    // Takes out of the stale names of the copy's folder copyFd (the one of walk's folder) those the
    // exclusions leave out, counting them.
    void LeaveOutExcluded(const CWalk& walk, int copyFd, std::vector<std::string>* stale);
    // Takes out of a source folder's names those the copy's drive cannot hold, reporting each, and returns
    // the copy's names that stand for them (a name the drive altered), which are not stale.
    std::set<std::string> LeaveOutMisfits(const std::string& sourceFolderPath, int copyFd, CNameList& sourceNames);
    // Whether the copy's drive can hold the entry; reports it otherwise.
    bool DriveHolds(const CPlace& source, const struct stat& sourceStat);
    void FailMisfit(const std::string& sourcePath, const CNameMisfit& misfit);
    // A link's target, from the records where the source is a copy that keeps its links in them.
    std::string SourceLinkTarget(const CPlace& source, int* error) const;
    // Whether the copy holds the link already, itself or, on a drive without links, as its stand-in.
    bool HoldsLink(const CPlace& destination, const struct stat& destinationStat, const std::string& target);
    ETrashRelation TrashRelationOf(const struct stat& folder) const;
    // Hands part of the walk's work to a walker that waits for some.
    void ShareOutWork(CWalk& walk);
    void LeaveFolder(CWalk& walk);
    void MirrorFile(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                    const struct stat* destinationStat);
    void KeepFile(const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                  const struct stat& destinationStat);
    void MirrorSpecial(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                       const struct stat* destinationStat);
    void RecordLinkName(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                        const struct stat* destinationStat);
    // Mirrors the names of each file that has several, once the walk has met them all.
    void MirrorLinkGroups() EXCLUDES(m_linkGroupsMutex);
    CFoundName LookUpLinkName(const CLinkName& name, CLinkFolders& folders) const;
    void MirrorLinkGroup(const std::pair<dev_t, ino_t>& identity, const CLinkGroup& group, CLinkFolders& folders);
    static std::optional<CLinkedCopy> KeptAsTheWalkMetIt(const CLinkGroup& group);
    // The unchanged copy most of names share already; *keptHere is then the name whose copy it is.
    std::optional<CLinkedCopy> SharedByMostNames(const std::vector<CLinkName>& names,
                                                 const std::vector<CFoundName>& found, std::size_t* keptHere) const;
    // Whether the name stands for the copy its file's names share already.
    static bool IsLinkedTo(const CLinkedCopy& copy, const struct stat* nameStat);
    bool IsUnchanged(const struct stat& source, const struct stat& destination) const;
    // Takes out of names the temporary names that runs which ended left, handing them to the applier.
    void DropLeftovers(int folderFd, std::vector<std::string>* names);

    CMirrorRun m_run;
    std::unique_ptr<CMirrorApplier> m_pApplier;
    std::int64_t m_nTimeStepNs = 1; // the coarser of the two drives' time steps
    // The source's drive keeps extended attributes and the copy's cannot: entries that have some are counted.
    bool m_bCountAttributesNotKept = false;
    bool m_bParentIsNew = false;    // a plan's copy would go in a folder still to be made
    CFd m_sourceParent;
    std::string m_strSourceParent;
    struct stat m_destinationRoot = {}; // the copy's own folder, never to be entered as part of the source
    // The names of files with several, by the source file's identity.
    CMutex m_linkGroupsMutex;
    std::map<std::pair<dev_t, ino_t>, CLinkGroup> m_linkGroups GUARDED_BY(m_linkGroupsMutex);
    CTotalsSource m_sourceForTotals;
    std::atomic<bool> m_bCopyDone{false}; // the count stops: the copy needs no totals any more
    std::thread m_totalsCounter;
};
