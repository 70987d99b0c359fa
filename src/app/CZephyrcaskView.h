#pragma once

#include <QWidget>
#include <array>

#include "pages/COpenedProfile.h"

class CBackupPage;
class CDefinePage;
class CDialogUnits;
class CLogRestorePage;
class CMessageBoxService;
class CPage;
class CProfilesPage;
class CZephyrcaskDoc;
class QKeyEvent;
class QTabBar;

// The main window's client area: a tab control hosting the four pages, one shown at a time.
class CZephyrcaskView final : public QWidget
{
public:
    CZephyrcaskView(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent);

    // After the document found its data: fills the pages, links them, and places and sizes mainWindow.
    void OnInitialUpdate(QWidget* mainWindow);

    // The close sequence's two saves; each throws CFileError.
    void SaveOpenedProfile(int slot);
    void SaveLogFile();
    bool HasLogRecords() const;

    // Sees every key press first: Ctrl+Tab and Ctrl+Shift+Tab switch tabs (wrapping around), Enter and
    // Escape do nothing anywhere. Returns whether the key was consumed.
    bool FilterKey(const QKeyEvent& event);

    QTabBar* TabBar() const { return m_pTabBar; }
    QWidget* TabCtrl() const { return m_pTabCtrl; }
    CPage* Page(int index) const { return m_arrPages[static_cast<std::size_t>(index)]; }
    CProfilesPage* ProfilesPage() const;
    CDefinePage* DefinePage() const;
    CBackupPage* BackupPage() const;
    CLogRestorePage* LogRestorePage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void OnSelChange(int index);

    CZephyrcaskDoc& m_doc;
    // Shared by the pages, which are made after it and go before it.
    COpenedProfile m_opened;
    QWidget* m_pTabCtrl;
    QTabBar* m_pTabBar;
    std::array<CPage*, 4> m_arrPages{};
    int m_nShownPage = -1;
};
