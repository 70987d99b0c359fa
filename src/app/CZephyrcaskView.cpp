#include "app/CZephyrcaskView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTreeWidget>

#include "qtbase/CDialogUnits.h"
#include "pages/CBackupPage.h"
#include "pages/CDefinePage.h"
#include "pages/CLogRestorePage.h"
#include "pages/CProfilesPage.h"
#include "store/CZephyrcaskDoc.h"

namespace {

// The tab control's panel: the frame the pages sit in, below the tabs.
class CTabPanel final : public QWidget
{
public:
    CTabPanel(QWidget* parent) : QWidget(parent) {}
    QTabBar* m_pTabBar = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        frame.rect = rect().adjusted(0, m_pTabBar->height() - 1, 0, 0);
        frame.tabBarSize = m_pTabBar->size();
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
    }
};

// Gives the focus to the page's last control in the tab order that takes it now.
void FocusLastControl(QWidget* page)
{
    for (QWidget* previous = page->previousInFocusChain(); previous != page;
         previous = previous->previousInFocusChain()) {
        if (page->isAncestorOf(previous) && (previous->focusPolicy() & Qt::TabFocus) &&
            previous->isVisibleTo(page) && previous->isEnabled()) {
            previous->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace

CZephyrcaskView::CZephyrcaskView(CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes, const CDialogUnits& units,
                                 QWidget* parent)
    : QWidget(parent), m_doc(doc), m_opened(doc)
{
    setFocusPolicy(Qt::StrongFocus);
    auto* panel = new CTabPanel(this);
    m_pTabCtrl = panel;
    m_pTabCtrl->setObjectName(QStringLiteral("tabCtrl"));
    m_pTabBar = new QTabBar(m_pTabCtrl);
    m_pTabBar->setObjectName(QStringLiteral("tabBar"));
    m_pTabBar->setDrawBase(false);
    m_pTabBar->setExpanding(false);
    panel->m_pTabBar = m_pTabBar;

    m_arrPages = {new CProfilesPage(doc, m_opened, messageBoxes, units, m_pTabCtrl),
                  new CDefinePage(doc, m_opened, messageBoxes, units, m_pTabCtrl),
                  new CBackupPage(doc, m_opened, messageBoxes, units, m_pTabCtrl),
                  new CLogRestorePage(doc, m_opened, messageBoxes, units, m_pTabCtrl)};
    for (CPage* page : m_arrPages)
        m_pTabBar->addTab(page->windowTitle());
    m_pTabBar->adjustSize();
    // The view takes the focus only to hand it on; a screen reader that meets it on the way still has a
    // name to say.
    setAccessibleName(QStringLiteral("Zephyrcask pages"));
    m_pTabBar->setAccessibleDescription(QStringLiteral("Ctrl+Tab and Ctrl+Shift+Tab switch the pages"));
    connect(m_pTabBar, &QTabBar::currentChanged, this, &CZephyrcaskView::OnSelChange);
}

void CZephyrcaskView::OnInitialUpdate(QWidget* mainWindow)
{
    ProfilesPage()->RefillProfileList();
    ProfilesPage()->SetLinks(DefinePage(), BackupPage());
    // A folder that could not be opened has no log to read; saying so again would only repeat it.
    if (m_doc.IsDatabaseFolderOpen())
        LogRestorePage()->LoadLog();
    BackupPage()->SetLogPage(LogRestorePage());

    // The window's size follows from the Profiles list; its place from the screen.
    const QSize list = ProfilesPage()->ProfileList()->size();
    const QRect screen = mainWindow->screen()->availableGeometry();
    mainWindow->move(screen.left() + screen.width() / 4, screen.top() + screen.height() / 7);
    mainWindow->setFixedSize(2 * list.width(), static_cast<int>(2.4 * list.height()));
    OnSelChange(m_pTabBar->currentIndex());
}

void CZephyrcaskView::SaveOpenedProfile(int slot)
{
    DefinePage()->SaveProfileFile(slot);
}

void CZephyrcaskView::SaveLogFile()
{
    LogRestorePage()->SaveLog();
}

bool CZephyrcaskView::HasLogRecords() const
{
    return !LogRestorePage()->Log().Records().empty();
}

bool CZephyrcaskView::FilterKey(const QKeyEvent& event)
{
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    if (control && (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab)) {
        const int count = m_pTabBar->count();
        const int current = m_pTabBar->currentIndex();
        const bool backwards = event.key() == Qt::Key_Backtab || event.modifiers().testFlag(Qt::ShiftModifier);
        m_pTabBar->setCurrentIndex(backwards ? (count + current - 1) % count : (current + 1) % count);
        return true;
    }
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Escape;
}

CProfilesPage* CZephyrcaskView::ProfilesPage() const
{
    return static_cast<CProfilesPage*>(m_arrPages[0]);
}

CDefinePage* CZephyrcaskView::DefinePage() const
{
    return static_cast<CDefinePage*>(m_arrPages[1]);
}

CBackupPage* CZephyrcaskView::BackupPage() const
{
    return static_cast<CBackupPage*>(m_arrPages[2]);
}

CLogRestorePage* CZephyrcaskView::LogRestorePage() const
{
    return static_cast<CLogRestorePage*>(m_arrPages[3]);
}

void CZephyrcaskView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pTabCtrl->setGeometry(rect());
}

void CZephyrcaskView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    OnSelChange(m_pTabBar->currentIndex());
    // The view only hands the focus on. Reached by Tab round from the page's last control, it goes to the
    // tabs, as in a tab dialog; by Shift+Tab round from the tabs, to the page's last control. So both ways
    // go round every control, and neither skips one.
    if (event->reason() == Qt::TabFocusReason)
        m_pTabBar->setFocus(Qt::TabFocusReason);
    else if (event->reason() == Qt::BacktabFocusReason)
        FocusLastControl(Page(m_nShownPage));
}

void CZephyrcaskView::OnSelChange(int index)
{
    // The page that was shown goes first; the new one sits just below the tabs.
    if (m_nShownPage >= 0 && m_nShownPage != index)
        Page(m_nShownPage)->hide();
    m_nShownPage = index;
    const QRect firstTab = m_pTabBar->tabRect(0);
    CPage* page = Page(index);
    page->move(firstTab.left() + 5, firstTab.top() + firstTab.height() + 5);
    page->show();
    FocusFirstControl(page);
}
