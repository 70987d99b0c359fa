#pragma once

#include "engine/CRunHost.h"
#include "pages/CPage.h"

class CItemListModel;
class CStatusArea;
class QProgressBar;

// What the Backup and the Log / Restore pages share as hosts of a run: the status word, the progress
// bar, the message boxes and the worker thread with its progress window.
class CRunPage : public CPage, public CRunHost
{
public:
    // The status words are "Waiting", "Ready", "Copying", "Saving" and the page's own word for done.
    CRunPage(const QString& caption, const QString& doneWord, CZephyrcaskDoc& doc, COpenedProfile& opened,
             CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent);

    // The rows come from the page's list: column 1 is copied to column 2.
    int GetRowCount() const override;
    std::string GetRowSource(int row) const override;
    std::string GetRowDestination(int row) const override;
    int GetStatusIndex() const override;
    void SetStatusIndex(int index) override;
    // Shows the status word at once, then puts the page's texts into their fields.
    void RefreshStatus() override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int position) override;
    void SetProgressStep(int step) override;
    void StepIt() override;
    CMessageBoxService& MessageBoxes() override { return m_messageBoxes; }
    void PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation) override;
    bool ConfirmReplace(const CKindClash& clash) override;
    void OnItemDone(int, EItemOutcome) override {}

    CStatusArea* StatusArea() const { return m_pStatusArea; }
    QProgressBar* ProgressBar() const { return m_pProgress; }

protected:
    // The list a run on this page copies.
    virtual const CItemListModel& RunRows() const = 0;
    // Puts the page's own texts into its fields, without that counting as the user's edit.
    virtual void PushTexts() = 0;

    CStatusArea* m_pStatusArea;
    QProgressBar* m_pProgress;

private:
    int m_nStep = 10;
};
