#pragma once

#include <functional>
#include <string>

#include "engine/KindClash.h"
#include "store/CBackupLog.h"

class CCopyMonitor;
class CMessageBoxService;

// The status words of a run's page, by index.
enum EStatusIndex : int
{
    kStatusWaiting = 0,
    kStatusReady = 1,
    kStatusCopying = 2,
    kStatusSaving = 3,
    kStatusDone = 4, // "Finished" on the Backup page, "Successful" on the Log / Restore page
};

enum class EItemOutcome
{
    Copied,
    NotFound,
    Refused,
    Skipped,
    Failed
};

// What a backup or restore run needs from the page that starts it (or the command-line tool).
class CRunHost
{
public:
    virtual ~CRunHost() = default;

    // The rows the run copies: column 1 is copied to column 2.
    virtual int GetRowCount() const = 0;
    virtual std::string GetRowSource(int row) const = 0;
    virtual std::string GetRowDestination(int row) const = 0;

    virtual int GetStatusIndex() const = 0;
    virtual void SetStatusIndex(int index) = 0;
    // Shows the status word at once.
    virtual void RefreshStatus() = 0;

    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void SetProgressStep(int step) = 0;
    virtual void StepIt() = 0;

    // Message boxes owned by the host.
    virtual CMessageBoxService& MessageBoxes() = 0;
    virtual void AppendLogRecord(ERunKind kind) = 0;

    // Carries out a long file operation and returns when it is done. A window runs it on a worker
    // thread behind a progress window; the command line runs it in place.
    virtual void PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation) = 0;

    // Asked before the entry at an item's to path is replaced by one of another kind; false leaves it.
    virtual bool ConfirmReplace(const CKindClash& clash) = 0;

    // Told how each row ended.
    virtual void OnItemDone(int row, EItemOutcome outcome) = 0;
};
