#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "engine/AsOfView.h"
#include "engine/RestorePoints.h"
#include "pages/EarlierVersionRestore.h"

class CMessageBoxService;
class CRunPage;
class CZephyrcaskDoc;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Restore an earlier version": the opened profile's backups by time, newest first, and for the one chosen
// its items as they were then, a folder's entries read when it is opened; what differs from today's
// original is marked. The ticked entries are restored over their originals, after the Log / Restore page's
// warning, or into a folder the person chooses. Reading and restoring happen off the window's thread.
class CEarlierVersionDlg final : public QDialog
{
public:
    CEarlierVersionDlg(CZephyrcaskDoc& doc, CRunPage& restorePage, CMessageBoxService& messageBoxes,
                       std::vector<CProfileItem> restoreRows, QWidget* parent);

private:
    // One entry shown, with how it stands to its original today.
    struct CShown
    {
        CAsOfEntry entry;
        int nChange = 0; // an EAsOfChange
    };
    using CViews = std::vector<std::shared_ptr<const CAsOfView>>;

    void SetUpEntryTree();
    void ReadBackups();
    void ShowBackups(int error, const std::string& unreadable);
    void ShowBackup(int row);
    void ShowItems(const CViews& views, const std::vector<std::optional<CShown>>& roots);
    void ReadFolder(QTreeWidgetItem* folder);
    QTreeWidgetItem* AddEntry(QTreeWidgetItem* parent, std::size_t item, const std::string& below, const CShown& shown);
    // The ticked entries at the chosen backup; nothing, once the person is told to tick some, when none is.
    std::optional<CEarlierVersionChoice> TickedChoice() const;
    void OnRestore();
    void OnRestoreToFolder();
    void SayStatus(const QString& text);

    CZephyrcaskDoc& m_doc;
    CRunPage& m_restorePage;
    CMessageBoxService& m_messageBoxes;
    const std::vector<CProfileItem> m_rows;
    std::vector<CRestorePoint> m_points;
    CViews m_views;   // the chosen backup's, one per item
    int m_nShown = 0; // counts the backups chosen: what is read for an earlier choice is dropped
    QListWidget* m_pBackups;
    QTreeWidget* m_pEntries;
    QLabel* m_pStatus;
    QPushButton* m_pRestore;
    QPushButton* m_pRestoreTo;
};
