#pragma once

#include "pages/CPage.h"

class CBackupPage;
class CDefinePage;
class QTreeWidget;

// The Profiles tab: the profiles by creation time.
class CProfilesPage final : public CPage
{
public:
    CProfilesPage(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent);

    void RefillProfileList();
    void SetLinks(CDefinePage* definePage, CBackupPage* backupPage);
    QTreeWidget* ProfileList() const { return m_pList; }

private:
    QTreeWidget* m_pList;
    CDefinePage* m_pDefinePage = nullptr;
    CBackupPage* m_pBackupPage = nullptr;
};
