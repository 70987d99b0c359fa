#include "app/CMainFrame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

#include "qtbase/CProgressBar.h"
#include "app/CZephyrcaskView.h"
#include "qtbase/StatusBarPanes.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"

CMainFrame::CMainFrame(CZephyrcaskDoc& doc) : m_doc(doc)
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("Zephyrcask"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/zephyrcask.png")));
    // A caption with the system menu, a minimize box and no way to resize or maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    m_pFileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_pFileMenu->addSeparator();
    m_pSetDatabaseFolderAction = m_pFileMenu->addAction(QStringLiteral("Set Zephyrcask database folder"));
    m_pKeepVersionsAction = m_pFileMenu->addAction(QStringLiteral("Backups keep earlier &versions"));
    m_pKeepVersionsAction->setCheckable(true);
    m_pKeepVersionsAction->setStatusTip(QStringLiteral(
        "Backups keep what they replace or remove as earlier versions beside the copy, instead of deleting it"));
    m_pEarlierVersionAction = m_pFileMenu->addAction(QStringLiteral("&Restore an earlier version..."));
    m_pEarlierVersionAction->setStatusTip(
        QStringLiteral("Browse the opened profile's backups and restore files or folders as they were then"));
    m_pExclusionsAction = m_pFileMenu->addAction(QStringLiteral("&Exclusions..."));
    m_pExclusionsAction->setStatusTip(
        QStringLiteral("Edit the rules of what the opened profile leaves out of its items' backups"));
    m_pExitAction = m_pFileMenu->addAction(QStringLiteral("E&xit"));
    m_pExitAction->setStatusTip(QStringLiteral("Quit the application; prompts to save documents"));
    connect(m_pExitAction, &QAction::triggered, this, &QWidget::close);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    m_pStatusBarAction = viewMenu->addAction(QStringLiteral("&Status Bar"));
    m_pStatusBarAction->setStatusTip(QStringLiteral("Show or hide the status bar"));
    m_pStatusBarAction->setCheckable(true);
    m_pStatusBarAction->setChecked(true);

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    m_pAboutAction = helpMenu->addAction(QStringLiteral("&About Zephyrcask..."));
    m_pAboutAction->setStatusTip(QStringLiteral("Display program information, version number and copyright"));
    m_pHelpAction = helpMenu->addAction(QStringLiteral("Help"));
    m_pHelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_pHelpAction->setShortcutContext(Qt::ApplicationShortcut);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(false);
    // Qt cannot tell the state of the lock keys, so these panes stay blank.
    for (const QString& name : {QStringLiteral("CAP"), QStringLiteral("NUM"), QStringLiteral("SCRL")})
        AddIndicator(name);
    bar->showMessage(kIdleText);
    // A menu prompt that goes away leaves the idle text, not an empty pane.
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
        if (message.isEmpty())
            bar->showMessage(kIdleText);
    });
    connect(m_pStatusBarAction, &QAction::toggled, bar, &QWidget::setVisible);

    // A screen reader reads an open menu by its title, which Qt does not give it on its own.
    for (QAction* title : menuBar()->actions())
        title->menu()->setAccessibleName(title->text().remove(QLatin1Char('&')));
}

void CMainFrame::SetView(CZephyrcaskView* view)
{
    m_pView = view;
    setCentralWidget(view);
}

void CMainFrame::AddIndicator(const QString& name)
{
    auto* indicator = new QLabel(statusBar());
    indicator->setProperty("indicator", true);
    indicator->setObjectName(name);
    indicator->setFrameShape(QFrame::Panel);
    indicator->setFrameShadow(QFrame::Sunken);
    indicator->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
    statusBar()->addPermanentWidget(indicator);
}

bool CMainFrame::RunCloseSequence()
{
    // Nothing was read from a database folder that could not be opened: unless something was changed
    // since, there is nothing to keep, and nothing is written into it.
    if (!m_doc.IsDatabaseFolderOpen() && !m_doc.m_bProfileModified && !m_doc.IsCatalogueChanged() &&
        !m_pView->HasLogRecords())
        return true;
    try {
        if (m_doc.m_bProfileModified && m_doc.m_nOpenedProfile >= 0 && m_doc.m_nOpenedProfile < kProfileSlotCount)
            m_pView->SaveOpenedProfile(m_doc.m_nOpenedProfile);
        m_pView->SaveLogFile();
        m_doc.SaveCatalogue();
    } catch (const CDataFileError& error) {
        m_doc.ReportDataFileError(error);
        return false;
    }
    ShowSavingProgress(this);
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A second close request while the first one is still saving is left to the first.
    if (m_bClosing) {
        event->ignore();
        return;
    }
    m_bClosing = true;
    const bool saved = RunCloseSequence();
    m_bClosing = false;
    saved ? event->accept() : event->ignore();
}
