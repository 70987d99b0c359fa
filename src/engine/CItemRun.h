#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/CRunHost.h"
#include "engine/CopyDrive.h"
#include "engine/DroppedVersions.h"
#include "engine/CTreeMirror.h"
#include "engine/RunPlan.h"
#include "engine/RunSides.h"
#include "platform/CTrashBin.h"
#include "platform/FileSystem.h"
#include "store/ProfileFile.h"
#include "store/RunFailures.h"
#include "store/Settings.h"

class CExclusionRules;
class CVersionRun;
class CZephyrcaskDoc;

// A backup or a restore: copies every row (its from path to its to path; a restore's rows hold each
// item's two paths the other way round), drives the host's status and progress, and records the run
// in the log.
class CItemRun
{
public:
    CItemRun(CRunHost& host, CZephyrcaskDoc& doc, const std::vector<CProfileItem>& rows);

    // Copies each from path to its to path; ends finished, with the host ready for the next run.
    void RunBackup();
    // After the user confirms the warning, copies each copy back over its original; ends finished. The
    // warning can walk what the restore would change.
    void RunRestore();

    // What each row's files and folders replaced or removed in the copy become: moved to the Trash, so
    // that they can be put back, or deleted for good. Off unless set.
    void SetUseTrash(bool use) { m_bUseTrash = use; }
    // A backup keeps what it replaces or removes in each copy as versions beside the copy, with what it
    // created, under the time the run started (in place of the Trash), and thins them to what keeping
    // keeps. Off unless set.
    void SetKeepVersions(std::optional<CKeepingRule> keeping) { m_keeping = keeping; }
    // A run someone watches asks them about a machine whose host key is filed nowhere yet, and ssh may ask
    // them for a password; otherwise such a machine is refused and only keys log in. Off unless set.
    void SetAskAboutMachines(bool ask);
    // What the run and its plans leave out of every item, on both sides; nothing unless set.
    void SetExclusions(const CExclusionRules* rules) { m_pExclusions = rules; }
    // Rows that are entries inside items (an entry brought back as it was at a backup), each with its path
    // below its item's root, where the exclusions are anchored. Rows are items unless set.
    void SetRowsBelowItems(std::vector<std::string> below) { m_belowItems = std::move(below); }

    // Walks each row as a run of this kind would and tells what it would change, changing nothing and
    // asking nothing.
    void Plan(ERunKind kind, CPlanReceiver& receiver);

    // What the last run did, all items together.
    struct CSummary
    {
        CMirrorCounts counts;
        double dSeconds = 0;
        std::vector<CDroppedVersions> droppedVersions; // to make room on a full drive, copy by copy
    };
    const CSummary& Summary() const { return m_summary; }

private:
    // Where a row copies from and to, or why it is not copied: what a run and a plan both go by.
    struct CTarget
    {
        EItemOutcome refusal = EItemOutcome::Copied; // Copied when nothing stands in the way
        CRunReport why;                              // why not, when refused
        CRunSide fromSide;   // where the from path lies: the local drive, or another machine
        CRunSide toSide;     // where the to path lies
        CRootEntry from;
        CRootEntry existing; // what is at the to path now
        std::string strTo;   // the path the copy goes to, as the to side's calls take it
        std::string strBelowItem; // where the row's entry lies below its item's root: "" for an item
        EDriveCheck drive = EDriveCheck::Same; // a backup's: whether its copy's drive is the one it was made on
    };

    bool Start();
    void CopyRows();
    CTarget TargetOf(int row);
    // Finds the two sides of target's row; false, with target refused, when a machine cannot be reached.
    bool FindSides(int row, CTarget* target);
    void CopyItem(int row);
    // What became of the item of target, tried again while its connection to another machine fails;
    // why, in *why, when it did not end copied.
    EItemOutcome CopyReaching(int row, CTarget* target, CMirrorCounts* counts, CRunReport* why);
    // What became of a found item; why, in *why, when it did not end copied.
    EItemOutcome CopyFoundItem(int row, const CTarget& target, CMirrorCounts* counts, CRunReport* why);
    // How the copy of target treats what it replaces or removes; false when it is not to be copied.
    bool ChooseDisposal(const CTarget& target, CMirrorOptions* options);
    // When the run's first item started: the time its versions are kept under.
    std::time_t RunStart();
    // Mirrors from to to; versions, when given, are ended with it.
    // Thins the versions of the copy at copyPath after a backup; what stands in the way fails result.
    void ThinAfter(CSystemCalls& calls, const std::string& copyPath, CMirrorResult* result);
    // How target's row is mirrored: its sides' calls, the exclusions, the records a backup keeps.
    CMirrorOptions MirrorOptionsOf(const CTarget& target) const;
    CMirrorResult MirrorItem(const std::string& from, const std::string& to, const CMirrorOptions& options,
                             CVersionRun* versions);
    CMirrorResult PlanTarget(const CTarget& target, CChangeSink* changes);
    // An item whose copy lands where an earlier item's copy does, or inside or around it, is refused.
    void FindSharedCopies();
    std::string FromPathOf(int row) const;
    std::string ToPathOf(int row) const;
    void Step();
    void FlushDestinations();
    // Keeps why the row was not copied, in the words of the failures file, for the log.
    void RecordFailure(int row, const CRunReport& why);
    // A report of this run, about the row when one is given.
    CRunReport Report(ERunReason reason, int row = -1) const;
    CRunReport CopyReport(int row, const CMirrorResult& result) const;
    CRunQuestion Question(EQuestion question) const;
    void Finish(ERunKind kind);

    CRunHost& m_host;
    CZephyrcaskDoc& m_doc;
    const std::vector<CProfileItem>& m_rows;
    int m_nSteps = 0;
    CSummary m_summary;
    int m_nFiles = 0;
    int m_nFolders = 0;
    ERunKind m_kind = ERunKind::Backup;
    bool m_bUseTrash = false;
    std::optional<CKeepingRule> m_keeping; // versions are kept, and thinned so
    const CExclusionRules* m_pExclusions = nullptr;
    std::vector<std::string> m_belowItems; // by row
    std::time_t m_nStarted = 0; // when the run's first item was started: its versions' time
    bool m_bCancelled = false; // the person cancelled the run: the items after are not started
    std::vector<int> m_sharedWith;              // for each row, the earlier row whose copy it would share, or -1
    std::set<std::string> m_destinationFolders; // where this run wrote, to be flushed at its end
    std::vector<CItemFailure> m_failures;       // the items of this run that did not end copied
    std::unique_ptr<CTrashBin> m_pTrash;        // what the run replaces or removes goes there, when it keeps it
    CRunSides m_sides;                          // the machines the run's paths lie on, connected to once each
};
