#pragma once

#include <QObject>
#include <memory>

#include "platform/CSystemFolders.h"

class CClock;
class CDialogUnits;
class CInstanceLock;
class CMainFrame;
class CMessageBoxService;
class CZephyrcaskDoc;
class CZephyrcaskView;

// The application: starts the document, the main window and its pages in their order, holds the
// database folder against other instances, and routes every key press through the view's key filter.
class CZephyrcaskApp final : public QObject
{
public:
    CZephyrcaskApp(CMessageBoxService& messageBoxes, const CClock& clock, CSystemFolders systemFolders);
    ~CZephyrcaskApp() override;

    // Returns false when the program must end: another instance works on the database folder. A folder
    // that cannot be opened is reported, and the window starts without it. A session that only looks
    // (a screenshot) writes nothing, so it takes no hold on the folder.
    bool InitInstance(bool lookOnly = false);

    CZephyrcaskDoc& Doc() const { return *m_pDoc; }
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CZephyrcaskView* View() const;

    void OnAppAbout();
    void OnSetDatabaseFolder();
    void OnHelp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMessageBoxService& m_messageBoxes;
    std::unique_ptr<CDialogUnits> m_pUnits;
    std::unique_ptr<CZephyrcaskDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CInstanceLock> m_pLock;
};
