#pragma once

#include "pages/CRunPage.h"
#include "store/CBackupLog.h"
#include "store/RunFailureLog.h"

class CFlatBitmapButton;
class CItemListModel;
class CLogListModel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The Log / Restore tab: the backup log, whose records the user can delete, and the Restore button
// that copies the opened profile's copies back. Owns the log and the hidden restore list.
class CLogRestorePage final : public CRunPage
{
public:
    CLogRestorePage(CZephyrcaskDoc& doc, COpenedProfile& opened, CMessageBoxService& messageBoxes,
                    const CDialogUnits& units, QWidget* parent);

    // Reads the log file and its failed runs' items; a problem is shown and the log starts with what
    // could be read.
    void LoadLog();
    // Writes the log file and the failed runs' items; throws CFileError.
    void SaveLog();
    // A failed run's items are written at once; a problem with that is shown.
    void AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures) override;
    // Deletes the highlighted record row; pressing again deletes the row that moved up (or the one above).
    void DeleteLogRecord();
    void OnRestore();
    // Opens "Restore an earlier version" on the opened profile's backups.
    void RestoreEarlierVersion();

    void SetProfileName(const QString& name) { m_strProfileName = name; }

    // Each of the opened profile's items with its to path first: copied from there back to the from path.
    CItemListModel* RestoreList() const { return m_pRestoreItems; }
    const CBackupLog& Log() const { return m_log; }
    QTreeView* RecordList() const { return m_pRecordView; }
    int RememberedRow() const { return m_nRememberedRow; }

protected:
    void PushTexts() override;

private:
    // A record of the opened profile offers its earlier versions on a right click.
    void OfferEarlierVersionsOnRecords();

    CBackupLog m_log;
    CRunFailureLog m_failures;
    CLogListModel* m_pRecords;
    QTreeView* m_pRecordView;
    CItemListModel* m_pRestoreItems;
    QTreeView* m_pRestoreView;
    QLineEdit* m_pName;
    CFlatBitmapButton* m_pButton;
    QString m_strProfileName;
    int m_nRememberedRow = -1;
};
