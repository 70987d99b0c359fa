#pragma once

#include "pages/CPage.h"

class CLogRestorePage;

// The Backup tab: the opened profile and the Backup button.
class CBackupPage final : public CPage
{
public:
    CBackupPage(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent);

    void SetLogPage(CLogRestorePage* logPage) { m_pLogPage = logPage; }

private:
    CLogRestorePage* m_pLogPage = nullptr;
};
