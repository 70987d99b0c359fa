/*
 * Gathers one mirror's result and progress behind a single mutex. Each public method takes the
 * lock, and each Locked helper expects it held. A failure clears success and is counted every
 * time, but only the first few keep their details. A cancel is latched the first time the monitor
 * reports it and becomes one ECANCELED failure. Any progress report may start the totals counter.
 * TakeResult moves the result out, so it belongs at the end of the run.
 */
#include "engine/CRunLedger.h"

#include <cerrno>
#include <utility>

CRunLedger::CRunLedger(CCopyMonitor& monitor, CChangeSink* changes) : m_monitor(monitor), m_pChanges(changes) {}

void CRunLedger::Fail(int error, const std::string& path, EOperationProblem problem, const std::string& detail)
{
    const CMutexLock lock(m_mutex);
    FailLocked(error, path, problem, detail);
}

void CRunLedger::FailLocked(int error, const std::string& path, EOperationProblem problem, const std::string& detail)
{
    m_result.bSucceeded = false;
    ++m_result.nErrorCount;
    // Every failure is counted, but details are kept only up to kKeptErrors.
    if (m_result.errors.size() < CMirrorResult::kKeptErrors)
        m_result.errors.push_back({error, path, problem, detail});
}

bool CRunLedger::Succeeded() const
{
    const CMutexLock lock(m_mutex);
    return m_result.bSucceeded;
}

bool CRunLedger::Cancelled()
{
    const CMutexLock lock(m_mutex);
    return CancelledLocked();
}

bool CRunLedger::CancelledLocked()
{
    // Once latched, the monitor is not asked again, and the cancel is failed only once.
    if (!m_bCancelled && m_monitor.IsCancelled()) {
        m_bCancelled = true;
        FailLocked(ECANCELED, m_progress.strCurrentPath, EOperationProblem::SystemError, {});
    }
    return m_bCancelled;
}

bool CRunLedger::CancelSeen() const
{
    const CMutexLock lock(m_mutex);
    return m_bCancelled;
}

void CRunLedger::Report(EChange change, const std::string& path)
{
    // Read without the lock: the pointer is const after construction.
    if (m_pChanges == nullptr)
        return;
    const CMutexLock lock(m_mutex);
    m_pChanges->OnChange(change, path);
}

void CRunLedger::CountPlaced(EChange change)
{
    const CMutexLock lock(m_mutex);
    // Any change other than Created counts as a replacement.
    ++(change == EChange::Created ? m_result.counts.nCreated : m_result.counts.nReplaced);
}

void CRunLedger::CountBytesWritten(std::uint64_t bytes)
{
    const CMutexLock lock(m_mutex);
    m_result.counts.nBytesWritten += bytes;
}

void CRunLedger::CountRemoved()
{
    const CMutexLock lock(m_mutex);
    ++m_result.counts.nRemoved;
}

void CRunLedger::CountLeftOut()
{
    const CMutexLock lock(m_mutex);
    ++m_result.counts.nLeftOut;
}

void CRunLedger::CountAttributesNotKept()
{
    const CMutexLock lock(m_mutex);
    ++m_result.counts.nAttributesNotKept;
}

void CRunLedger::CountSetAside(std::uint64_t bytes)
{
    const CMutexLock lock(m_mutex);
    ++m_result.counts.nSetAside;
    m_result.counts.nSetAsideBytes += bytes;
}

bool CRunLedger::CountBytesRead(const std::string& path, std::int64_t bytes)
{
    const CMutexLock lock(m_mutex);
    StartTotalsIfWanted();
    // A negative count, from a copy undone, wraps when converted. Adding 2^64 - 4096 lowers
    // nBytesDone by 4096.
    m_progress.nBytesDone += static_cast<std::uint64_t>(bytes);
    m_progress.strCurrentPath = path;
    m_monitor.OnProgress(m_progress);
    // Each read is also where a cancel is noticed; false tells the copier to stop.
    return !CancelledLocked();
}

void CRunLedger::FileDone(const std::string& path)
{
    const CMutexLock lock(m_mutex);
    NoteFileDone(path);
}

void CRunLedger::FileKept(const std::string& path)
{
    const CMutexLock lock(m_mutex);
    ++m_result.counts.nKept;
    NoteFileDone(path);
}

void CRunLedger::NoteFileDone(const std::string& path)
{
    StartTotalsIfWanted();
    ++m_progress.nFilesDone;
    m_progress.strCurrentPath = path;
    m_monitor.OnProgress(m_progress);
}

void CRunLedger::ShowProgress()
{
    const CMutexLock lock(m_mutex);
    StartTotalsIfWanted();
    m_monitor.OnProgress(m_progress);
}

void CRunLedger::OfferTotals(std::function<void()> start)
{
    const CMutexLock lock(m_mutex);
    m_startTotals = std::move(start);
}

bool CRunLedger::TotalsStarted() const
{
    const CMutexLock lock(m_mutex);
    return m_bTotalsStarted;
}

void CRunLedger::StartTotalsIfWanted()
{
    // Starts at most once, and only after totals were offered and the monitor asks for them.
    if (m_bTotalsStarted || !m_startTotals || !m_monitor.WantsTotals())
        return;
    m_bTotalsStarted = true;
    // Runs with the ledger's lock held, on whichever thread reported.
    m_startTotals();
}

void CRunLedger::SetTotals(std::uint64_t files, std::uint64_t bytes)
{
    const CMutexLock lock(m_mutex);
    m_progress.nFilesTotal = files;
    m_progress.nBytesTotal = bytes;
    m_progress.bTotalsKnown = true;
    m_monitor.OnProgress(m_progress);
}

void CRunLedger::EndTotals()
{
    const CMutexLock lock(m_mutex);
    // Totals set by the counter stand. Otherwise, what was done becomes the whole, so the bar ends
    // full.
    if (!m_progress.bTotalsKnown) {
        m_progress.nFilesTotal = m_progress.nFilesDone;
        m_progress.nBytesTotal = m_progress.nBytesDone;
        m_progress.bTotalsKnown = true;
    }
    m_monitor.OnProgress(m_progress);
}

CMirrorResult CRunLedger::TakeResult()
{
    const CMutexLock lock(m_mutex);
    return std::move(m_result);
}
