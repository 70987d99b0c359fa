#pragma once

#include <QWidget>

class QTextBrowser;

// The manual in a window of the program's own: its pages, pictures and links shown by a QTextBrowser,
// so Help works with no browser or desktop URL handler. Links out of the manual go to the browser.
class CHelpWindow final : public QWidget
{
public:
    CHelpWindow(const QString& indexPath, QWidget* parent);

    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    QTextBrowser* m_pBrowser;
};
