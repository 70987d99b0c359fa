#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/CopyProgress.h"
#include "engine/MirrorChanges.h"
#include "engine/MirrorResult.h"
#include "platform/ThreadSafety.h"

// Everything the threads of one mirror tell each other and the person watching: the counts, the
// problems met, the progress shown, and whether the run is to stop. Walkers, copiers and the totals
// counter all write here, under the one lock; the monitor and the change sink are called under it too,
// so they see one call at a time from whichever thread made it.
class CRunLedger
{
public:
    CRunLedger(CCopyMonitor& monitor, CChangeSink* changes);
    CRunLedger(const CRunLedger&) = delete;
    CRunLedger& operator=(const CRunLedger&) = delete;

    void Fail(int error, const std::string& path, EOperationProblem problem = EOperationProblem::SystemError,
              const std::string& detail = {}) EXCLUDES(m_mutex);
    bool Succeeded() const EXCLUDES(m_mutex);
    // Whether the person cancelled; the first time it is seen, the cancel is a problem of the run.
    bool Cancelled() EXCLUDES(m_mutex);
    // Whether a cancel was seen already, without asking the monitor: for a thread that must not call it.
    bool CancelSeen() const EXCLUDES(m_mutex);

    // Told of each change made (or planned), with its path in the copy.
    void Report(EChange change, const std::string& path) EXCLUDES(m_mutex);
    // A file put in place (created or replaced), and bytes written into the copy.
    void CountPlaced(EChange change) EXCLUDES(m_mutex);
    void CountBytesWritten(std::uint64_t bytes) EXCLUDES(m_mutex);
    void CountRemoved() EXCLUDES(m_mutex);
    void CountLeftOut() EXCLUDES(m_mutex);
    void CountAttributesNotKept() EXCLUDES(m_mutex);
    // An entry a plan's run would set aside among its versions, taking bytes on the copy's drive.
    void CountSetAside(std::uint64_t bytes) EXCLUDES(m_mutex);

    // Progress: bytes of path read (fewer when a copy was undone); false when the copy is to stop.
    bool CountBytesRead(const std::string& path, std::int64_t bytes) EXCLUDES(m_mutex);
    void FileDone(const std::string& path) EXCLUDES(m_mutex);
    // A file kept as it was: counted, and done. Called for nearly every file of a repeat, so with one lock.
    void FileKept(const std::string& path) EXCLUDES(m_mutex);
    void ShowProgress() EXCLUDES(m_mutex);

    // Counting the totals costs a walk of its own: start is called once, the first time the monitor wants
    // them, on whichever thread reports then (start only starts a thread).
    void OfferTotals(std::function<void()> start) EXCLUDES(m_mutex);
    bool TotalsStarted() const EXCLUDES(m_mutex);
    // The totals counted: the counter calls it only for a count that was not stopped.
    void SetTotals(std::uint64_t files, std::uint64_t bytes) EXCLUDES(m_mutex);
    // The copy is over and the counter joined: what was done is the whole, where the totals are not known.
    void EndTotals() EXCLUDES(m_mutex);

    CMirrorResult TakeResult() EXCLUDES(m_mutex);

private:
    void FailLocked(int error, const std::string& path, EOperationProblem problem, const std::string& detail)
        REQUIRES(m_mutex);
    bool CancelledLocked() REQUIRES(m_mutex);
    void StartTotalsIfWanted() REQUIRES(m_mutex);
    void NoteFileDone(const std::string& path) REQUIRES(m_mutex);

    CCopyMonitor& m_monitor;
    CChangeSink* const m_pChanges;
    mutable CMutex m_mutex;
    CMirrorResult m_result GUARDED_BY(m_mutex);
    CCopyProgress m_progress GUARDED_BY(m_mutex);
    bool m_bCancelled GUARDED_BY(m_mutex) = false;
    std::function<void()> m_startTotals GUARDED_BY(m_mutex);
    bool m_bTotalsStarted GUARDED_BY(m_mutex) = false;
};
