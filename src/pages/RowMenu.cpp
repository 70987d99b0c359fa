#include "pages/RowMenu.h"

#include <QAbstractItemView>
#include <QAction>

void OnRowMenu(QAbstractItemView* view, std::function<void(const QPoint& at)> show)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view, show);
    // Qt opens a menu for the Menu key at a corner of the view, and for Shift+F10 not at all.
    auto* keys = new QAction(view);
    keys->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    keys->setShortcutContext(Qt::WidgetShortcut);
    view->addAction(keys);
    QObject::connect(keys, &QAction::triggered, view, [view, show] {
        const QRect row = view->visualRect(view->currentIndex());
        show(row.isValid() ? row.center() : QPoint(0, 0));
    });
}
