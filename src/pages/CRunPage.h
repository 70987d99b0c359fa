#pragma once

#include "engine/CRunHost.h"
#include "pages/CPage.h"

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

    int GetStatusIndex() const override;
    void SetStatus(int index, bool showNow) override;
    void SetProgress(int position, int total) override;
    // A Yes/No message box with the question icon; Yes is its default. Details are made before the box
    // shows, behind the progress window when they take long.
    bool Ask(EQuestion question, const std::string& caption, const std::string& text,
             const std::function<std::string()>& details) override;
    void Tell(const std::string& caption, const std::string& text, unsigned icon,
              const std::string& details) override;
    void OnItemDone(int, EItemOutcome, const CMirrorCounts&) override {}
    void PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation) override;

    // Shows the status word at once, then puts the page's texts into their fields.
    void RefreshStatus();
    // The bar back at its start, as a newly opened profile has it.
    void ResetProgress();

    CStatusArea* StatusArea() const { return m_pStatusArea; }
    QProgressBar* ProgressBar() const { return m_pProgress; }

protected:
    // Puts the page's own texts into its fields, without that counting as the user's edit.
    virtual void PushTexts() = 0;

    CStatusArea* m_pStatusArea;
    QProgressBar* m_pProgress;
};
