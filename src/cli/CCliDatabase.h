#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "platform/CClock.h"
#include "cli/CCliMessages.h"
#include "store/CBackupLog.h"
#include "store/CZephyrcaskDoc.h"

// The data a command works on, found as the window finds it at start-up, or in a folder the caller names.
class CCliDatabase
{
public:
    explicit CCliDatabase(std::ostream& err);

    // Without a folder: the path file decides, a first run included. With one: that folder, used as it is.
    // Returns kExitOk, or kExitDataFileError once the problem has been reported.
    int Open(const std::optional<std::string>& folder);
    // Reads the log file; same results.
    int LoadLog();

    CZephyrcaskDoc& Doc() { return m_doc; }
    CBackupLog& Log() { return m_log; }
    CCliMessages& MessageBoxes() { return m_messageBoxes; }

private:
    int ProblemsReported() const;

    CSystemClock m_clock;
    CCliMessages m_messageBoxes;
    CZephyrcaskDoc m_doc;
    CBackupLog m_log;
};
