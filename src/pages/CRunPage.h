#pragma once

#include "engine/CRunHost.h"
#include "pages/CPage.h"

class CStatusArea;
class QProgressBar;

// The status words of a run's page, by index.
enum EStatusIndex : int
{
    kStatusWaiting = 0,
    kStatusReady = 1,
    kStatusCopying = 2,
    kStatusSaving = 3,
    kStatusDone = 4, // "Finished" on the Backup page, "Successful" on the Log / Restore page
    kStatusCancelled = 5,
};

// What the Backup and the Log / Restore pages share as hosts of a run: the status word, the progress
// bar, the message boxes and the worker thread with its progress window.
class CRunPage : public CPage, public CRunHost
{
public:
    // The status words are "Waiting", "Ready", "Copying", "Saving" and the page's own word for done.
    CRunPage(const QString& caption, const QString& doneWord, CZephyrcaskDoc& doc, COpenedProfile& opened,
             CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent);

    int GetStatusIndex() const;
    // Sets the status word; shown at once when showNow, otherwise when the page is next painted.
    void SetStatus(int index, bool showNow);

    // A page runs only while it is "Ready": from the opening of a profile, and on the Backup page after each
    // run; a restore leaves its page "Successful" until a profile is opened again.
    bool HasOpenProfile() const override;
    // Each stage shown at once, but the Backup page's "Ready" after a run only when it is next painted.
    void SetStage(ERunStage stage) override;
    void SetProgress(int position, int total) override;
    // A Yes/No message box with the question icon, shown on the page's thread whichever thread asks; Yes
    // is its default. Its details, the plan of the
    // restore, are made before the box shows, behind the progress window when they take long.
    bool Ask(const CRunQuestion& question) override;
    void Tell(const CRunReport& report) override;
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
