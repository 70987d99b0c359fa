/*
 * Puts a progress bar in the main window's status bar beside a message and keeps it fitted to the
 * first pane as the status bar is resized or changes font. When the bar is cleared or destroyed,
 * the idle text is put back. m_bCreated records whether a status bar was found at construction,
 * and StepIt, Clear and Resize do nothing without one. ShowSavingProgress drives one such bar
 * through its steps and lets events run between them.
 */
#include "qtbase/CProgressBar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QStatusBar>

#include "qtbase/StatusBarPanes.h"

QRect StatusProgressRect(int textWidth, int spaceWidth, const QRect& pane, int widthPercent)
{
    const int left = textWidth + 4 * spaceWidth;
    // Example: with text 40 and space 4, left is 56. A pane with right 456 at 40 percent gives 56
    // + 400 * 40 / 100 = 216. The max keeps right from falling left of left when the text reaches
    // past the pane.
    const int right = std::max(left, left + (pane.right() - left) * widthPercent / 100);
    // Bottom minus top, divided by ten and rounded down; a pane from 0 to 19 gives a margin of 1.
    const int margin = (pane.bottom() - pane.top()) / 10;
    return QRect(QPoint(left, pane.top() + margin), QPoint(right, pane.bottom() - margin));
}

CProgressBar::CProgressBar(QWidget* mainWindow, const QString& text, int widthPercent, int maximum, bool smooth)
    : m_pMainWindow(mainWindow), m_nWidthPercent(widthPercent), m_strText(text)
{
    QStatusBar* statusBar = FindStatusBar();
    if (statusBar == nullptr)
        return;
    setParent(statusBar);
    setObjectName(QStringLiteral("statusProgressBar"));
    setAccessibleName(text);
    setRange(0, maximum);
    setValue(0);
    setTextVisible(false);
    // Without smooth, the chunk style draws the bar as separate 8-pixel blocks.
    if (!smooth)
        setStyleSheet(QStringLiteral("QProgressBar::chunk { width: 8px; margin: 1px; }"));
    m_bCreated = true;
    show();
    // The filter lets Resize follow the status bar's resizes and font changes.
    statusBar->installEventFilter(this);
    Resize();
}

CProgressBar::~CProgressBar()
{
    Clear();
}

int CProgressBar::StepIt()
{
    if (!m_bCreated)
        return 0;
    show();
    const int before = value();
    // Stops at maximum, so extra steps leave the bar full.
    setValue(std::min(maximum(), before + 1));
    return before;
}

void CProgressBar::Clear()
{
    if (!m_bCreated)
        return;
    hide();
    if (QStatusBar* statusBar = FindStatusBar())
        statusBar->showMessage(kIdleText);
}

bool CProgressBar::Resize()
{
    QStatusBar* statusBar = m_bCreated ? FindStatusBar() : nullptr;
    if (statusBar == nullptr)
        return false;
    // While the bar shows, the message it sits beside is set and painted at once.
    if (isVisible()) {
        statusBar->showMessage(m_strText);
        statusBar->repaint();
    }
    const QFontMetrics metrics(statusBar->font());
    const QRect rect =
        StatusProgressRect(metrics.horizontalAdvance(m_strText), metrics.horizontalAdvance(QLatin1Char(' ')),
                           FirstPaneRect(*statusBar), m_nWidthPercent);
    // The geometry is set only when the rectangle has changed.
    if (rect != m_rcLast) {
        setGeometry(rect);
        m_rcLast = rect;
    }
    return true;
}

bool CProgressBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
        Resize();
    return QProgressBar::eventFilter(watched, event);
}

QStatusBar* CProgressBar::FindStatusBar() const
{
    return m_pMainWindow ? m_pMainWindow->findChild<QStatusBar*>(QStringLiteral("statusBar")) : nullptr;
}

bool PumpWaitingMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // False once the application is closing down, so a caller's loop can stop.
    return !QCoreApplication::closingDown();
}

void ShowSavingProgress(QWidget* mainWindow)
{
    CProgressBar saving(mainWindow, QStringLiteral("Saving.."), 40, 300, true);
    for (int step = 0; step < 300; ++step) {
        saving.StepIt();
        PumpWaitingMessages();
    }
}
