#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/CSystemFolders.h"

class CClock;
class CDialogUnits;
class CHelpWindow;
class CInstanceLock;
class CMainFrame;
class CWindowHandOff;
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

    // Returns false when the program must end: another instance works on the database folder. When that
    // one is a window, it is brought to the front and HandedToOpenWindow() says so; otherwise the refusal
    // is shown. A folder that cannot be opened is reported, and the window starts without it. A session
    // that only looks (a screenshot) writes nothing, so it takes no hold on the folder.
    bool InitInstance(bool lookOnly = false);
    bool HandedToOpenWindow() const { return m_bHandedToOpenWindow; }

    CZephyrcaskDoc& Doc() const { return *m_pDoc; }
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CZephyrcaskView* View() const;

    void OnAppAbout();
    void OnSetDatabaseFolder();
    void OnHelp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Windows started later on the folder this one holds come here instead; none when it holds none.
    void AnswerWindowsOnFolder();

    CMessageBoxService& m_messageBoxes;
    std::unique_ptr<CDialogUnits> m_pUnits;
    std::unique_ptr<CZephyrcaskDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CInstanceLock> m_pLock;
    std::unique_ptr<CWindowHandOff> m_pHandOff;
    bool m_bHandedToOpenWindow = false;
    QPointer<CHelpWindow> m_pHelpWindow; // one at a time; it deletes itself when closed
};
