#pragma once

#include "pages/CRunPage.h"
#include "store/ProfileFile.h"

class CFlatBitmapButton;
class CItemListModel;
class CLogRestorePage;
class QLineEdit;
class QTreeView;

// The Backup tab: the opened profile's name, comments and items, and the Backup button that runs it.
class CBackupPage final : public CRunPage
{
public:
    CBackupPage(CZephyrcaskDoc& doc, COpenedProfile& opened, CMessageBoxService& messageBoxes,
                const CDialogUnits& units, QWidget* parent);

    void SetLogPage(CLogRestorePage* logPage) { m_pLogPage = logPage; }

    // The "Current Profile Definition" list, kept in step with the opened profile's items.
    CItemListModel* ItemList() const { return m_pItems; }
    // The texts the name and comments fields get at the next RefreshStatus.
    void SetProfileTexts(const std::string& name, const std::string& comment);

    // Gives the Log / Restore page this page's status and profile name.
    void SyncLogPage();

    void OnBackup();

    void AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures) override;

    QLineEdit* NameField() const { return m_pName; }
    QLineEdit* CommentsField() const { return m_pComments; }
    CFlatBitmapButton* BackupButton() const { return m_pButton; }

protected:
    void PushTexts() override;

private:
    void OnUserEdit(bool nameEdited);
    void OnNameFinished();

    CLogRestorePage* m_pLogPage = nullptr;
    CItemListModel* m_pItems;
    QTreeView* m_pItemView;
    QLineEdit* m_pName;
    QLineEdit* m_pComments;
    CFlatBitmapButton* m_pButton;
    QString m_strName;
    QString m_strComments;
};
