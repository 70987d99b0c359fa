#pragma once

#include <vector>

#include "pages/CPage.h"
#include "store/ProfileFile.h"

class CBackupPage;

// The Define tab: the opened profile's items.
class CDefinePage final : public CPage
{
public:
    CDefinePage(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent);

    void SetBackupPage(CBackupPage* backupPage) { m_pBackupPage = backupPage; }
    // Writes the item list to the slot's definition file; throws CFileError.
    void SaveProfileFile(int slot);

private:
    std::vector<CProfileItem> m_items;
    CBackupPage* m_pBackupPage = nullptr;
};
