#pragma once

#include "pages/CPage.h"

class CBackupPage;
class CDefinePage;
class QLineEdit;
class QTreeWidget;

// The Profiles tab: the profiles listed by creation time, and New, Select (open) and Delete.
class CProfilesPage final : public CPage
{
public:
    CProfilesPage(CZephyrcaskDoc& doc, COpenedProfile& opened, CMessageBoxService& messageBoxes,
                  const CDialogUnits& units, QWidget* parent);

    void RefillProfileList();
    void InsertProfileRow(int slot);
    void SetLinks(CDefinePage* definePage, CBackupPage* backupPage);

    void OnNew();
    void OnSelect();
    void OnDelete();

    QTreeWidget* ProfileList() const { return m_pList; }
    QLineEdit* OpenedProfileField() const { return m_pOpenedProfile; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Asks whether to save the opened profile's unsaved changes; false when a save was wanted and failed.
    bool OfferToSave(const char* question);
    void LoadProfileFile(int slot);
    // Nothing is opened any more: the item lists are emptied and the run pages wait.
    void CloseOpenedProfile();
    // The lowest slot other than except whose name is exactly name (an empty name finds a free slot).
    int SlotNamed(const QByteArray& name, int except) const;
    void NoSelectionMessage();

    QTreeWidget* m_pList;
    QLineEdit* m_pOpenedProfile;
    QRect m_titleBand;
    CDefinePage* m_pDefinePage = nullptr;
    CBackupPage* m_pBackupPage = nullptr;
    // The row Select and Delete act on, the one the list highlights; -1 for none.
    int m_nRememberedRow = -1;
};
