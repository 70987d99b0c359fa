#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/MirrorCounts.h"
#include "store/CBackupLog.h"
#include "store/RunFailures.h"

class CCopyMonitor;

// The status words of a run's page, by index.
enum EStatusIndex : int
{
    kStatusWaiting = 0,
    kStatusReady = 1,
    kStatusCopying = 2,
    kStatusSaving = 3,
    kStatusDone = 4, // "Finished" on the Backup page, "Successful" on the Log / Restore page
    kStatusCancelled = 5,
};

enum class EItemOutcome
{
    Copied,
    NotFound,
    Refused,
    Skipped,
    Failed
};

// The questions a run may ask, each answered Yes or No. A host tells them apart by this value, never by
// their caption or text.
enum class EQuestion
{
    RestoreWarning, // before a restore overwrites anything
    EmptyFolder,    // an empty source would empty a full copy (what an unmounted drive looks like)
    ReplaceKind,    // the entry at the to path is of another kind than the source
    DeleteForGood,  // what the run replaces or removes cannot go to the Trash on that drive
    CreateFolder,   // a backup's destination folder is not there (what a drive not plugged in looks like)
};

// What a backup or restore run needs from whoever starts it: a page, or the command-line tool. The rows
// themselves are given to the run.
class CRunHost
{
public:
    virtual ~CRunHost() = default;

    virtual int GetStatusIndex() const = 0;
    // Sets the status word; shown at once when showNow, otherwise when the host next paints.
    virtual void SetStatus(int index, bool showNow) = 0;
    // The progress bar: position steps done out of total.
    virtual void SetProgress(int position, int total) = 0;

    // Asks a question; true for Yes. caption and text are how a message box words it; details, when
    // given, makes the longer account a box may offer beside its text (it may take a walk of the trees).
    virtual bool Ask(EQuestion question, const std::string& caption, const std::string& text,
                     const std::function<std::string()>& details) = 0;
    // Reports what went wrong with an item, or a hint, with a message box's caption, text and icon;
    // details, when not empty, lists one problem a line.
    virtual void Tell(const std::string& caption, const std::string& text, unsigned icon,
                      const std::string& details) = 0;
    // Told how each row ended, and what its copy changed.
    virtual void OnItemDone(int row, EItemOutcome outcome, const CMirrorCounts& counts) = 0;
    // Records the run that just ended; failures lists its items that did not end copied.
    virtual void AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures) = 0;

    // Carries out a long file operation and returns when it is done. A window runs it on a worker
    // thread behind a progress window; the command line runs it in place.
    virtual void PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation) = 0;
};
