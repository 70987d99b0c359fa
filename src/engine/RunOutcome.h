#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/FileOperationError.h"
#include "engine/ItemOverlap.h"
#include "engine/KindClash.h"
#include "store/CBackupLog.h"

class CPlanReceiver;

// How far a run has got. A backup's host is ready for the next run once it ends; a restore's stays at
// its end until a profile is opened again.
enum class ERunStage
{
    Copying,   // an item is being copied
    Saving,    // an item's copy is being finished
    Finished,  // every item was tried
    Cancelled, // the person cancelled; the items after were not started
    Ready,     // a backup ended: the next one may start, the end need not be shown again at once
};

enum class EItemOutcome
{
    Copied,
    NotFound,
    Refused,
    Skipped,
    Failed
};

// Why a run did not start, or why one of its items was not copied. A host words each in its own voice;
// the failures file keeps the item's problems in the words of ItemProblemLines.
enum class ERunReason
{
    EmptyProfile,    // the run has no rows
    NoProfileOpen,   // the host has no profile open
    SourceNotFound,  // the source is missing, or a link to nothing
    SharedCopy,      // an earlier item already copies where this one would
    Overlap,         // the copy and its original are one entry, or lie one inside the other
    DriveElsewhere,  // a backup's destination folder now lies on another drive than its copy was made on
    FolderNotThere,  // a backup's destination folder is missing, and was not to be made
    Declined,        // a question about the item was answered No
    CopyFailed,      // the copy met problems; what it holds is whole, each entry old or new
    Cancelled,       // the person cancelled the item's copy
    CancelledBefore, // the person cancelled the run before the item
    MachineUnreachable, // the other machine a path lies on cannot be reached, or its host key is not known
};

// What a run tells its host. Only the fields of its reason are set.
struct CRunReport
{
    ERunReason reason = ERunReason::EmptyProfile;
    ERunKind kind = ERunKind::Backup;
    std::string strSource;                   // the path the item is copied from (a restore's: the copy)
    std::string strEarlierItem;              // SharedCopy: the earlier item's from path ...
    std::string strEarlierCopy;              // ... and the path it copies to
    EOverlap overlap = EOverlap::None;       // Overlap
    std::string strFolder;                   // DriveElsewhere, FolderNotThere: the destination folder
    std::vector<CFileOperationError> errors; // CopyFailed: the problems, as many as were kept
    int nErrorCount = 0;                     // CopyFailed: every problem, kept or not
    std::string strProblem;                  // MachineUnreachable: why, in ssh's words or of its host key
};

// The questions a run may ask, each answered Yes or No.
enum class EQuestion
{
    RestoreWarning, // before a restore overwrites anything
    EmptyFolder,    // an empty source would empty a full copy (what an unmounted drive looks like)
    ReplaceKind,    // the entry at the to path is of another kind than the source
    DeleteForGood,  // what the run replaces or removes cannot go to the Trash on that drive
    CreateFolder,   // a backup's destination folder is not there (what a drive not plugged in looks like)
    TrustHostKey,   // the host key of a machine a path lies on is filed nowhere yet
};

// A question with what a host needs to put it. Only the fields of its question are set.
struct CRunQuestion
{
    EQuestion question = EQuestion::RestoreWarning;
    ERunKind kind = ERunKind::Backup;
    std::string strSource;      // EmptyFolder: the empty folder copied from
    std::string strDestination; // EmptyFolder, DeleteForGood: the path copied to
    std::string strFolder;      // CreateFolder: the destination folder
    CKindClash clash;           // ReplaceKind
    std::string strHostKey;     // TrustHostKey: whose key it is, its type and fingerprint, and the question
    bool bToTrash = false;      // RestoreWarning: what the restore replaces or removes goes to the Trash
    // RestoreWarning: walks what the restore would change, for a host that lists it beside the question
    // (it may take a walk of the trees).
    std::function<void(CPlanReceiver&)> walkPlan;
};
