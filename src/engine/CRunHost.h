#pragma once

#include <functional>
#include <vector>

#include "engine/MirrorCounts.h"
#include "engine/RunOutcome.h"
#include "store/CBackupLog.h"
#include "store/RunFailures.h"

class CCopyMonitor;

// What a backup or restore run needs from whoever starts it: a page, or the command-line tool. The rows
// themselves are given to the run. The run hands over what happened as values; each host words them.
class CRunHost
{
public:
    virtual ~CRunHost() = default;

    // Whether a profile is open for this host to run: a run starts only then.
    virtual bool HasOpenProfile() const = 0;
    virtual void SetStage(ERunStage stage) = 0;
    // The progress bar: position steps done out of total.
    virtual void SetProgress(int position, int total) = 0;

    // Asks a question; true for Yes. A machine's host key is asked about from within a file operation
    // (PerformFileOperation), on whatever thread that runs.
    virtual bool Ask(const CRunQuestion& question) = 0;
    // Why the run did not start, or why an item was not copied; the run goes on with the next item.
    virtual void Tell(const CRunReport& report) = 0;
    // Told how each row ended, and what its copy changed.
    virtual void OnItemDone(int row, EItemOutcome outcome, const CMirrorCounts& counts) = 0;
    // Records the run that just ended; failures lists its items that did not end copied, each problem in
    // the words the failures file keeps.
    virtual void AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures) = 0;

    // Carries out a long file operation and returns when it is done. A window runs it on a worker
    // thread behind a progress window; the command line runs it in place.
    virtual void PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation) = 0;
};
