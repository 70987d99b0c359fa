#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "engine/CRunLedger.h"
#include "engine/CTaskPool.h"
#include "engine/CopyProgress.h"
#include "engine/EntryRecords.h"
#include "engine/EntryRef.h"
#include "engine/ExtendedAttributes.h"
#include "engine/FileOperationError.h"
#include "engine/MirrorChanges.h"
#include "engine/MirrorResult.h"
#include "engine/NameFit.h"
#include "platform/CFd.h"
#include "platform/CFolderStack.h"
#include "platform/CRunTempNames.h"
#include "platform/DriveTraits.h"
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
// A plan is the same walk making the same decisions with nothing written: what it reports is what a run
// would change, as long as neither tree changes in between.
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
    // An entry: the folder it is in, its name there, and its path for messages.
    struct CPlace
    {
        int nDirFd;
        std::string strName;
        std::string strPath;
    };

    // The copies into a folder still under way, counted so that the folder gets its own mode and times
    // after the last of them.
    struct CFolderWork
    {
        std::atomic<int> nOpen{1}; // batches not yet copied, plus one while the walk is in the folder
        std::function<void()> finish;
    };

    // What the walk keeps for each folder on its way down, beside the two folder stacks. The running
    // paths below are cut back to the lengths of the folder above when the walk leaves this one.
    struct CFolderFrame
    {
        std::size_t nParentSourceLength;
        std::size_t nParentDestinationLength;
        std::size_t nParentRelativeLength;
        bool bNew;                  // made by this run: nothing in it is stale
        mode_t nModeFound;          // the copy's own mode as found, given back if the walk stops
        std::string strStandsInFor; // made under a temporary name to replace the entry of this name
        bool bDefaultAcl;           // entries made in it inherit an ACL
        std::shared_ptr<CFolderWork> pWork;
        bool bPart = false; // a part of the folder's entries, handed over by the walk that went into it
    };

    // The copy of a file that has more names in the source, for its other names to link to.
    struct CLinkedCopy
    {
        std::string strFolder; // the folder it is in, below m_destinationParent
        std::string strName;
        struct stat identity;
    };

    // A name of a source file that has several, waiting for the walk's end, when the copy its names share
    // is decided.
    struct CLinkName
    {
        std::string strSourceFolder; // the folder it is in, below m_sourceParent
        std::string strFolder;       // where it goes, below m_destinationParent (new folders' temporary names)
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

    // An entry whose place is taken only when the whole item succeeded.
    struct CPendingChange
    {
        std::string strFolder; // below m_destinationParent
        std::string strName;
        std::string strTempName; // the replacement to swap in; empty when the entry is stale
        std::string strPath;     // for messages
    };

    // A copy in the walk's folder: where it goes, the file it copies, and what putting it there changes.
    struct CFileJob
    {
        std::string strName;
        struct stat sourceStat;
        EChange change;
    };

    // One thread's walk of a branch of the tree: the folders on its way down, in the source and in the
    // copy, with what it keeps for each. Paths of the folder being walked: in the source and in the copy
    // for messages, and as it really is below m_destinationParent (with the temporary names of folders
    // not yet in place).
    struct CWalk
    {
        explicit CWalk(std::size_t openLevels) : sourceFolders(openLevels), destinationFolders(openLevels) {}

        CFolderStack sourceFolders;
        CFolderStack destinationFolders;
        std::vector<CFolderFrame> frames;
        std::string strSourcePath;
        std::string strDestinationPath;
        std::string strRelative;
        std::vector<CFileJob> batch;             // copied with the other files of the folder
        std::set<std::pair<dev_t, ino_t>> above; // the source folders above the branch

        // Whether the source folder is on the way down to here: entering it would go round in a circle.
        bool LeadsBack(const struct stat& st) const;
    };

    // The descriptors of a walk are shared out among the walkers, so that all of them together hold
    // no more than one walk alone.
    std::size_t OpenLevelsPerWalk() const;
    // What the progress window's totals are counted from: the source, and the copy, never gone into.
    struct CTotalsSource
    {
        CFd folder; // the folder the source is in
        std::string strName;
        struct stat st;
        struct stat destinationRoot;
    };
    struct CTotals
    {
        std::uint64_t nFiles = 0;
        std::uint64_t nBytes = 0;
    };
    // Starts counting the totals on a thread of its own; the ledger calls it once the monitor wants them.
    void StartTotals();
    CTotals CountTree(const CTotalsSource& from);
    void Walk(CWalk& walk);
    void MirrorEntry(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination);
    void EnterFolder(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                     bool destinationIsFolder, bool destinationExists);
    // Queues the removal (or, in a plan, reports) each entry of the copy's folder just gone into that its
    // source folder lacks.
    void FindStaleEntries(CWalk& walk, int copyFd, CNameList& sourceNames, const std::set<std::string>& spared);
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
    // A small file holding the link's target, in the link's place on a drive without links. 0 or errno.
    int MakeLinkStandIn(int dirFd, const std::string& tempName, const std::string& target);
    // A source entry's path below the item's root, empty for the root: what its records are keyed by.
    std::string RelativeToItem(const std::string& sourcePath) const;
    // Makes st what the source's records say of the entry, where the source is a copy that has some.
    void ReadThroughRecords(const std::string& sourcePath, struct stat* st) const;
    // Notes an entry the copy now holds as its source is, where the copy's drive needs records.
    void Record(const std::string& sourcePath, const struct stat& original, const std::string& linkTarget = {});
    void SaveRecords(const std::string& destination);
    ETrashRelation TrashRelationOf(const struct stat& folder) const;
    // Hands part of the walk's work to a walker that waits for some.
    void ShareOutWork(CWalk& walk);
    void LeaveFolder(CWalk& walk);
    // Gives a folder of the copy its own mode and times, and queues its swap when it stands in for an
    // entry of another kind.
    void CompleteFolder(CWalk& walk, const CFolderFrame& frame);
    enum class EVersionCopy
    {
        Copied,
        Changed, // the source changed while it was copied
        Failed   // and reported
    };

    void MirrorFile(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                    const struct stat* destinationStat);
    void KeepFile(const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                  const struct stat& destinationStat);
    // Copies a file and puts it in place, or in a folder's place at the end of the item (folderRelative:
    // the folder it is in, below m_destinationParent). Returns the copy, for other names to link to.
    std::optional<CLinkedCopy> CopyFileInPlace(const CPlace& source, const struct stat& sourceStat,
                                               const CPlace& destination, const struct stat* destinationStat,
                                               const std::string& folderRelative, EAttributeSync newEntrySync);
    void RecordLinkName(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                        const struct stat* destinationStat);
    // Mirrors the names of each file that has several, once the walk has met them all.
    void MirrorLinkGroups();
    CFoundName LookUpLinkName(const CLinkName& name, CLinkFolders& folders) const;
    void MirrorLinkGroup(const std::pair<dev_t, ino_t>& identity, const CLinkGroup& group, CLinkFolders& folders);
    bool LinkToCopy(const std::string& folderRelative, const CLinkedCopy& copy, const CPlace& destination,
                    const struct stat* destinationStat);
    bool CopyFile(const CPlace& source, const struct stat& listed, const CPlace& destination, std::string* tempName,
                  EAttributeSync newEntrySync);
    EVersionCopy CopyOneVersion(const CPlace& source, const struct stat& expected, const CPlace& destination,
                                std::string* tempName, EAttributeSync newEntrySync);
    bool MakeSpecialCopy(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                         const struct stat* destinationStat, std::string* tempName);
    // Renames tempName into place; a folder at its place (folderRelative: the folder it is in, below
    // m_destinationParent) gives way only at the end of the item.
    bool PutInPlace(const CPlace& destination, const std::string& tempName, const std::string* folderRelative);
    // Both return 0, an errno, or kReported for a failure to set an entry aside, reported already.
    int SwapIntoPlace(int dirFd, const std::string& tempName, const std::string& name, const std::string& path);
    // The same where what is replaced is kept (options.setAside).
    int ReplaceKeepingOld(int dirFd, const std::string& tempName, const std::string& name, const std::string& path);
    int Discard(int dirFd, const std::string& name, const std::string& path);
    void Report(EChange change, const std::string& path);
    void ApplyMetadata(const CEntryRef& source, const struct stat& sourceStat, const CEntryRef& copy,
                       const struct stat& now, EAttributeSync attributes, const std::string& path);
    EAttributeSync NewEntrySync(const CWalk& walk) const;
    bool IsUnchanged(const struct stat& source, const struct stat& destination) const;
    // Takes out of names the temporary names that runs which ended left, removing them in a run.
    void DropLeftovers(int folderFd, std::vector<std::string>* names);
    void AddPending(CPendingChange change) EXCLUDES(m_pendingMutex);
    void FinishChanges() EXCLUDES(m_pendingMutex);

    void SubmitBatch(CWalk& walk);
    void FinishFolder(int sourceFd, const struct stat& sourceStat, int destinationFd, bool isNew, mode_t modeFound,
                      bool inheritsAcl, const std::string& path);

    // Counts a file put in place (created or replaced) with its bytes: in a plan, those it would write.
    void CountWritten(EChange change, const struct stat& sourceStat);

    const CMirrorOptions m_options;
    CRunLedger m_ledger;
    std::atomic<bool> m_bStopped{false}; // the walk lost its way back up and ended early
    bool m_bAsRoot;
    CDriveTraits m_drive;          // what the copy's drive can hold
    std::string m_strSourceRoot;   // the item's own source path
    CDriveTraits m_sourceDrive;    // what the source's drive can hold
    CDriveTraits m_metadataKept;   // what of an entry's metadata the copy is given
    CEntryRecords m_sourceRecords; // where the source is a copy on a drive that needs them
    std::int64_t m_nSourceTimeStepNs = 1;
    std::unique_ptr<CEntryRecords> m_pRecordsOut; // what the copy's drive cannot hold, to be kept beside it
    std::int64_t m_nTimeStepNs = 1; // the coarser of the two drives' time steps
    bool m_bParentHasDefaultAcl = false;
    bool m_bParentIsNew = false; // a plan's copy would go in a folder still to be made
    // Every entry a copy writes is written under a temporary name beside its place and renamed into place
    // when it is whole. Such a name never holds an old version of anything a person had: an entry a run
    // replaces or removes and keeps goes straight to where it is kept, never under a name of ours.
    CRunTempNames m_tempNames{".zc-tmp-"};
    CFd m_sourceParent;
    std::string m_strSourceParent;
    CFd m_destinationParent;
    struct stat m_destinationRoot = {};    // the copy's own folder, never to be entered as part of the source
    CMutex m_pendingMutex;
    std::vector<CPendingChange> m_pending GUARDED_BY(m_pendingMutex);
    // The names of files with several, by the source file's identity; under m_hardLinkLock while the
    // walkers meet them.
    CMutex m_linkGroupsMutex;
    std::map<std::pair<dev_t, ino_t>, CLinkGroup> m_linkGroups GUARDED_BY(m_linkGroupsMutex);
    struct CBatch
    {
        CFd source;
        CFd destination;
        std::string strSourcePath;
        std::string strDestinationPath;
        EAttributeSync newEntrySync;
        std::vector<CFileJob> jobs;
        std::shared_ptr<CFolderWork> pWork;
    };
    // Walkers and copiers, on the threads of one pool (which goes before its groups).
    CTaskPool::CGroup m_walks;
    CTaskPool::CGroup m_copies;
    std::unique_ptr<CTaskPool> m_pPool;
    CTotalsSource m_sourceForTotals;
    std::atomic<bool> m_bCopyDone{false}; // the count stops: the copy needs no totals any more
    std::thread m_totalsCounter;
};
