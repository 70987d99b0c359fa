#pragma once

#include <string>

#include "pages/CPage.h"

class CCountBand;
class CFolderTreeCtrl;
class CItemListModel;
class CShellTreeCtrl;
class QLineEdit;
class QTreeView;

// The Define tab: the opened profile's items. The user picks a file or folder in the source tree and a
// folder in the destination tree and adds the pair; deletes items; and saves the list to the profile's
// definition file. Every change is mirrored in the Backup page's list and the restore list.
class CDefinePage final : public CPage
{
public:
    CDefinePage(CZephyrcaskDoc& doc, COpenedProfile& opened, CMessageBoxService& messageBoxes,
                const CDialogUnits& units, QWidget* parent);

    // Writes the item list to the slot's definition file and clears the unsaved-changes flag; throws
    // CFileError.
    void SaveProfileFile(int slot);

    void OnSourceSelChanged();
    void OnDestSelChanged();
    void OnAdd();
    void AddItem(const std::string& fromPath, const std::string& toPath);
    void OnDeleteFile();
    void OnSave();
    // Opens the opened profile's exclusion rules to edit.
    void EditExclusions();
    // Adds rule to the opened profile's exclusion rules, unless they have it, and saves them.
    void LeaveOut(const std::string& rule);
    // The rule that leaves out the entry at path, anchored at the root of a folder item it lies below;
    // empty when it lies below none.
    std::string RuleToLeaveOut(const std::string& path) const;

    CItemListModel* ItemList() const { return m_pItems; }
    QTreeView* ItemView() const { return m_pItemView; }
    CShellTreeCtrl* SourceTree() const { return m_pSourceTree; }
    CFolderTreeCtrl* DestinationTree() const { return m_pDestinationTree; }
    QLineEdit* SourceField() const { return m_pSourceField; }
    QLineEdit* DestinationField() const { return m_pDestinationField; }
    QString CountText() const;

private:
    // With no profile opened (none yet, or after New or a delete) there is no file to add to or save.
    bool RefuseWithoutOpenedProfile();
    void InfoBox(const std::string& text);
    void OfferContextMenus();

    CItemListModel* m_pItems;
    QTreeView* m_pItemView;
    CShellTreeCtrl* m_pSourceTree;
    CFolderTreeCtrl* m_pDestinationTree;
    QLineEdit* m_pSourceField;
    QLineEdit* m_pDestinationField;
    CCountBand* m_pCountBand;
    bool m_bSourcePicked = false;
    // The row Delete File acts on, the one the item list highlights; -1 for none.
    int m_nRememberedRow = -1;
};
