/*
 * Builds and runs the application. The constructor makes the dialog units and the document;
 * InitInstance then makes the main window and its view, connects the menu items to the
 * application, the pages and the keep-versions setting, lets the document find its data, and takes
 * the folder's instance lock before the window is shown. Whether the lock is held decides whether
 * later windows on the folder are answered through the hand-off socket, and this is decided again
 * after each folder change. An application-wide event filter passes key presses to the view,
 * except those meant for windows that keep the platform's keys.
 */
#include "app/CZephyrcaskApp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QWindow>

#include "qtbase/CDialogUnits.h"
#include "app/KeepVersionsSetting.h"
#include "app/CMainFrame.h"
#include "app/CWindowHandOff.h"
#include "app/CZephyrcaskView.h"
#include "app/HelpFiles.h"
#include "app/SetDatabaseFolder.h"
#include "qtbase/QtText.h"
#include "qtbase/VisibleFocusStyle.h"
#include "controls/CAboutDlg.h"
#include "controls/CFolderDialog.h"
#include "controls/CLocationDlg.h"
#include "controls/CHelpWindow.h"
#include "pages/CDefinePage.h"
#include "pages/CEarlierVersionDlg.h"
#include "pages/CExclusionsDlg.h"
#include "pages/CLogRestorePage.h"
#include "platform/CInstanceLock.h"
#include "platform/CMessageBoxService.h"
#include "store/CZephyrcaskDoc.h"
#include "store/DatabaseFolderFiles.h"

// The units are measured from the same font that InitInstance later makes the application's.
CZephyrcaskApp::CZephyrcaskApp(CMessageBoxService& messageBoxes, const CClock& clock, CSystemFolders systemFolders)
    : m_messageBoxes(messageBoxes), m_pUnits(std::make_unique<CDialogUnits>(CDialogUnits::FromFont(DialogFont()))),
      m_pDoc(std::make_unique<CZephyrcaskDoc>(messageBoxes, clock, std::move(systemFolders)))
{
}

CZephyrcaskApp::~CZephyrcaskApp()
{
    // Removing the filter in the body, before the members go, keeps key presses away from a view
    // that is being destroyed. In a session that only looks, the filter was never installed, and
    // Qt ignores the removal.
    qApp->removeEventFilter(this);
}

bool CZephyrcaskApp::InitInstance(bool lookOnly)
{
    QApplication::setFont(DialogFont());
    UseVisibleFocusStyle();
    m_pMainFrame = std::make_unique<CMainFrame>(*m_pDoc);
    auto* view = new CZephyrcaskView(*m_pDoc, m_messageBoxes, *m_pUnits, m_pMainFrame.get());
    m_pMainFrame->SetView(view);
    connect(m_pMainFrame->m_pAboutAction, &QAction::triggered, this, &CZephyrcaskApp::OnAppAbout);
    connect(m_pMainFrame->m_pHelpAction, &QAction::triggered, this, &CZephyrcaskApp::OnHelp);
    connect(m_pMainFrame->m_pSetDatabaseFolderAction, &QAction::triggered, this, &CZephyrcaskApp::OnSetDatabaseFolder);
    // The earlier-version and exclusions items below go straight to the pages that carry them out,
    // not through the application.
    ConnectKeepVersionsSetting(m_pMainFrame->m_pKeepVersionsAction, m_pMainFrame->m_pFileMenu, *m_pDoc);
    connect(m_pMainFrame->m_pEarlierVersionAction, &QAction::triggered, view->LogRestorePage(),
            &CLogRestorePage::RestoreEarlierVersion);
    connect(m_pMainFrame->m_pExclusionsAction, &QAction::triggered, view->DefinePage(), &CDefinePage::EditExclusions);

    // The document settles on its folder first, so the lock below is taken on the folder it chose.
    m_pDoc->OnNewDocument(lookOnly);
    if (!lookOnly) {
        m_pLock = std::make_unique<CInstanceLock>(m_pDoc->m_strDatabaseFolder);
        if (m_pLock->IsInUse()) {
            // Only a window answers. A command-line run, or a window that stays silent past the
            // wait, makes the ask fail, and the refusal below is shown instead.
            m_bHandedToOpenWindow = CWindowHandOff::AskToFront(m_pDoc->m_strDatabaseFolder);
            // Returning false with the flag set lets the caller end without any message.
            if (m_bHandedToOpenWindow)
                return false;
            m_pDoc->AppMessageBox("Zephyrcask is already working on the database folder\n" +
                                      m_pDoc->m_strDatabaseFolder +
                                      "\nin another window or command-line run. Close that one first.",
                                  MB_OK | MB_ICONSTOP);
            return false;
        }
        // The hand-off exists only in sessions that write; AnswerWindowsOnFolder reads its absence
        // as a session that only looks.
        m_pHandOff = std::make_unique<CWindowHandOff>(*m_pMainFrame);
        AnswerWindowsOnFolder();
        // A folder that cannot be opened has been reported; the window starts all the same, so that the
        // person can choose another one.
        if (m_pLock->IsHeld())
            RemoveLeftoverTempFiles(m_pDoc->m_strDatabaseFolder);
        else if (m_pDoc->IsDatabaseFolderOpen())
            m_pDoc->DatabaseFolderFailed(m_pLock->Error());
        // Only sessions that take the lock filter keys; a session that only looks keeps the
        // platform's keys everywhere.
        qApp->installEventFilter(this);
    }
    // This runs after the lock's outcome, so a folder that DatabaseFolderFailed marked as not open
    // is not read for its log.
    view->OnInitialUpdate(m_pMainFrame.get());
    m_pMainFrame->show();
    view->setFocus();
    return true;
}

CZephyrcaskView* CZephyrcaskApp::View() const
{
    // Null before InitInstance has made the main window.
    return m_pMainFrame ? m_pMainFrame->GetActiveView() : nullptr;
}

void CZephyrcaskApp::OnAppAbout()
{
    CAboutDlg about(m_pMainFrame.get());
    about.exec();
}

void CZephyrcaskApp::OnSetDatabaseFolder()
{
    ::OnSetDatabaseFolder(*m_pDoc, *View(), m_pLock, m_pMainFrame.get());
    // The lock may now be a new one on another folder, or unchanged. Listen on the same socket
    // name returns at once, so an unchanged folder keeps its server.
    AnswerWindowsOnFolder();
}

void CZephyrcaskApp::AnswerWindowsOnFolder()
{
    if (!m_pHandOff) // a session that only looks holds no folder
        return;
    if (m_pLock && m_pLock->IsHeld())
        m_pHandOff->Listen(m_pDoc->m_strDatabaseFolder);
    else
        m_pHandOff->StopListening();
}

void CZephyrcaskApp::OnHelp()
{
    // The QPointer turns null once the help window deletes itself, so a closed one is made again
    // here.
    if (m_pHelpWindow == nullptr) {
        const QString index = HelpIndexPath();
        // The index is checked only when a window has to be made; when it is missing, the box is
        // shown and no window is made.
        if (!QFileInfo::exists(index)) {
            m_pDoc->AppMessageBox("Cannot find the manual\n" + index.toStdString(), MB_OK | MB_ICONSTOP);
            return;
        }
        m_pHelpWindow = new CHelpWindow(index, m_pMainFrame.get());
    }
    // Showing, raising and activating brings forward a help window that is already open.
    m_pHelpWindow->show();
    m_pHelpWindow->raise();
    m_pHelpWindow->activateWindow();
}

namespace {

// Menus, message boxes, the folder picker, the help window, the exclusions' editor and the earlier versions'
// window keep the platform's keys: Enter answers a message box's default button, follows a link or starts a
// rule's line, Escape closes a menu, the help window or the earlier versions, or cancels the picker or the
// rules' changes.
bool KeepsPlatformKeys(QObject* receiver)
{
    const QWidget* window = nullptr;
    if (const auto* widget = qobject_cast<QWidget*>(receiver)) {
        window = widget->window();
    } else if (const auto* handle = qobject_cast<QWindow*>(receiver)) {
        // Key presses can reach the QWindow handle before the widget, so the top-level widget that
        // owns that handle is looked up.
        for (const QWidget* topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->windowHandle() == handle)
                window = topLevel;
        }
    }
    // When no window was found, every cast gives null, so the key goes to the view's filter.
    return qobject_cast<const QMenu*>(window) != nullptr || qobject_cast<const QMessageBox*>(window) != nullptr ||
           dynamic_cast<const CFolderDialog*>(window) != nullptr ||
           dynamic_cast<const CHelpWindow*>(window) != nullptr ||
           dynamic_cast<const CExclusionsDlg*>(window) != nullptr ||
           dynamic_cast<const CEarlierVersionDlg*>(window) != nullptr ||
           dynamic_cast<const CLocationDlg*>(window) != nullptr;
}

} // namespace

bool CZephyrcaskApp::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key, so the watched object never receives it. FilterKey consumes
    // Ctrl+Tab, Ctrl+Shift+Tab, Enter and Escape.
    if (event->type() == QEvent::KeyPress && View() != nullptr && !KeepsPlatformKeys(watched) &&
        View()->FilterKey(*static_cast<QKeyEvent*>(event)))
        return true;
    // Everything else goes to the base class, which filters nothing.
    return QObject::eventFilter(watched, event);
}
