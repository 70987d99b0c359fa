#pragma once

#include <chrono>
#include <iosfwd>

#include "engine/CopyProgress.h"

// A progress line on the error stream while it is a terminal, redrawn a few times a second at most and
// cleared when the object goes.
class CTerminalProgress final : public CCopyMonitor
{
public:
    explicit CTerminalProgress(std::ostream& err);
    ~CTerminalProgress() override;

    void OnProgress(const CCopyProgress& progress) override;
    // A line of its own: the bytes read so far and the file being read.
    void ShowBytes(std::uint64_t bytes, const std::string& path);
    // Takes the line away, for a line of output to the same terminal; the next update draws it again.
    void Clear();
    bool IsCancelled() const override { return false; }
    bool WantsTotals() const override { return m_bEnabled; }

private:
    // Whether the line is drawn now: on a terminal, a few times a second at most.
    bool IsDue();
    void Draw(const char* counts, const std::string& path);

    std::ostream& m_err;
    bool m_bEnabled;
    bool m_bDrawn = false;
    std::chrono::steady_clock::time_point m_lastDrawn{};
};
