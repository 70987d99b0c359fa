#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QRect>

class QStatusBar;

// Where the bar goes in the status bar's first pane: right of the text and four blanks, a given share of
// the room left, a tenth of the pane's height off its top and bottom.
QRect StatusProgressRect(int textWidth, int spaceWidth, const QRect& pane, int widthPercent);

// A progress bar inside the main window's status bar, beside a short text ("Saving.."). Made as a local
// object; when it goes, the status bar reads "Ready" again. Without a status bar it shows nothing.
class CProgressBar final : public QProgressBar
{
public:
    CProgressBar(QWidget* mainWindow, const QString& text, int widthPercent, int maximum, bool smooth);
    ~CProgressBar() override;

    // Advances one step; returns the position before it.
    int StepIt();
    void Clear();
    bool Resize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStatusBar* FindStatusBar() const;

    QPointer<QWidget> m_pMainWindow;
    int m_nWidthPercent;
    QString m_strText;
    QRect m_rcLast;
    bool m_bCreated = false;
};

// Lets the window handle what is waiting (paints, clicks) between the steps of a long display.
bool PumpWaitingMessages();

// "Saving.." and a bar in mainWindow's status bar that runs through its 300 steps, the window handling
// what waits between them; the display that follows every save the person asked for.
void ShowSavingProgress(QWidget* mainWindow);
