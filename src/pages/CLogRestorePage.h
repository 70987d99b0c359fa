#pragma once

#include "pages/CPage.h"
#include "store/CBackupLog.h"

// The Log / Restore tab: the backup log and the Restore button.
class CLogRestorePage final : public CPage
{
public:
    CLogRestorePage(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent);

    // Reads the log file; a problem is shown and the log starts with what could be read.
    void LoadLog();
    // Writes the log file; throws CFileError.
    void SaveLog();

    const CBackupLog& Log() const { return m_log; }

private:
    CBackupLog m_log;
};
