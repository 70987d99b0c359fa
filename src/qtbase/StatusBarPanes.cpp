/*
 * Works out the status bar's message area: two pixels in from the left edge, up to two pixels
 * short of the leftmost direct child label whose "indicator" property is true.
 */
#include "qtbase/StatusBarPanes.h"

#include <QLabel>
#include <QRect>
#include <QStatusBar>

QRect FirstPaneRect(const QStatusBar& statusBar)
{
    int right = statusBar.width() - 2;
    for (const QLabel* indicator : statusBar.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (indicator->property("indicator").toBool())
            right = std::min(right, indicator->geometry().left() - 2);
    }
    return QRect(QPoint(2, 2), QPoint(right, statusBar.height() - 3));
}
