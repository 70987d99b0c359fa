/*
 * Draws a one-line progress report on the error stream, but only when stderr is a terminal and at
 * most once every 200 ms. OnProgress and ShowBytes both pass through IsDue, which applies the
 * throttle and records the draw time. Draw then rewrites the line in place with a carriage return
 * and an erase-line sequence. Clear erases the line before other output goes to the same terminal,
 * and the destructor erases whatever line is left.
 */
#include "cli/TerminalProgress.h"

#include <cstdio>
#include <ostream>
#include <unistd.h>

// Decided once, at construction: when stderr is redirected to a file or pipe, no escape sequences
// are ever written, and WantsTotals reports false.
CTerminalProgress::CTerminalProgress(std::ostream& err) : m_err(err), m_bEnabled(::isatty(STDERR_FILENO) == 1) {}

CTerminalProgress::~CTerminalProgress()
{
    Clear();
}

void CTerminalProgress::Clear()
{
    if (!m_bDrawn)
        return;
    // Carriage return, then erase to the end of the row, which leaves the cursor at the start of
    // an empty line.
    m_err << "\r\033[K" << std::flush;
    m_bDrawn = false;
}

void CTerminalProgress::OnProgress(const CCopyProgress& progress)
{
    // Told of every file: nothing is formatted that will not be drawn.
    if (!IsDue())
        return;
    // snprintf cuts any longer text to fit the buffer rather than writing past it.
    char counts[128];
    if (!progress.bTotalsKnown) {
        std::snprintf(counts, sizeof counts, "%llu files, %.1f MiB  ",
                      static_cast<unsigned long long>(progress.nFilesDone),
                      static_cast<double>(progress.nBytesDone) / 1048576.0);
        return Draw(counts, progress.strCurrentPath);
    }
    std::snprintf(
        counts, sizeof counts, "%llu/%llu files, %.1f/%.1f MiB  ", static_cast<unsigned long long>(progress.nFilesDone),
        static_cast<unsigned long long>(progress.nFilesTotal), static_cast<double>(progress.nBytesDone) / 1048576.0,
        static_cast<double>(progress.nBytesTotal) / 1048576.0);
    Draw(counts, progress.strCurrentPath);
}

void CTerminalProgress::ShowBytes(std::uint64_t bytes, const std::string& path)
{
    if (!IsDue())
        return;
    char counts[64];
    std::snprintf(counts, sizeof counts, "%.1f MiB compared  ", static_cast<double>(bytes) / 1048576.0);
    Draw(counts, path);
}

bool CTerminalProgress::IsDue()
{
    if (!m_bEnabled)
        return false;
    const auto now = std::chrono::steady_clock::now();
    // Calls that come within 200 ms of the last drawn one are dropped, not queued, so the line may
    // skip files.
    if (now - m_lastDrawn < std::chrono::milliseconds(200))
        return false;
    m_lastDrawn = now;
    return true;
}

void CTerminalProgress::Draw(const char* counts, const std::string& path)
{
    m_bDrawn = true;
    // The path is cut to its first 60 bytes to keep the line short, since the erase sequence only
    // clears the current terminal row.
    m_err << "\r\033[K" << counts << path.substr(0, 60) << std::flush;
}
