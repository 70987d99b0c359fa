#include "UserInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

#include "controls/CShellTreeCtrl.h"

namespace {

// A folder a tree reads off the interface thread is in it before the next input, as a person waits to
// see it before going on.
void WaitForFolderReads()
{
    const auto reading = [] {
        const QWidgetList widgets = QApplication::allWidgets();
        return std::any_of(widgets.begin(), widgets.end(), [](const QWidget* widget) {
            const auto* tree = dynamic_cast<const CShellTreeCtrl*>(widget);
            return tree != nullptr && tree->IsReading();
        });
    };
    if (reading()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !reading(); }, 10000)) << "a folder was still being read";
    }
}

QWindow* WindowOf(const QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    Q_ASSERT(window != nullptr);
    return window;
}

// The window that has the keyboard. The offscreen platform has no window manager to give it back to
// the window left when a dialog closes, so this does what one would: activates the modal window, or
// else the visible main window.
QWindow* KeyboardWindow()
{
    // An open menu has the keyboard while it is up, whatever window had it before.
    if (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr && popup->windowHandle() != nullptr)
        return popup->windowHandle();
    if (QGuiApplication::focusWindow() != nullptr)
        return QGuiApplication::focusWindow();
    QWidget* next = QApplication::activeModalWidget();
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        if (next == nullptr && topLevel->isVisible() && topLevel->windowType() == Qt::Window)
            next = topLevel;
    }
    Q_ASSERT(next != nullptr && next->windowHandle() != nullptr);
    next->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(next));
    return next->windowHandle();
}

QPoint ItemPoint(const QAbstractItemView* view, const QModelIndex& index)
{
    return view->viewport()->mapTo(view, view->visualRect(index).center());
}

} // namespace

QPoint InWindow(const QWidget* widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

QPoint InWindow(const QWidget* widget)
{
    return InWindow(widget, widget->rect().center());
}

void Click(const QWidget* widget, QPoint local, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(WindowOf(widget), Qt::LeftButton, modifiers, InWindow(widget, local));
    WaitForFolderReads();
}

void Click(const QWidget* widget)
{
    Click(widget, widget->rect().center());
}

void DoubleClick(const QWidget* widget, QPoint local)
{
    // Two clicks at one place and one moment, from which Qt makes the double click.
    QTest::mouseDClick(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, local));
    WaitForFolderReads();
}

void Press(const QWidget* widget, QPoint local)
{
    QTest::mousePress(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, local));
}

void Release(const QWidget* widget, QPoint local)
{
    QTest::mouseRelease(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, local));
}

void MoveTo(const QWidget* widget, QPoint local)
{
    QTest::mouseMove(WindowOf(widget), InWindow(widget, local));
}

// Where a row's text is: column 1 when the list has one.
QPoint RowPoint(const QAbstractItemView* view, int row)
{
    const int column = view->model()->columnCount() > 1 ? 1 : 0;
    return ItemPoint(view, view->model()->index(row, column));
}

void ClickRow(const QAbstractItemView* view, int row)
{
    Click(view, RowPoint(view, row));
}

void RightClickRow(const QAbstractItemView* view, int row)
{
    // Only the press: the menu it opens gets the release, as from the window system (see WhenPopup).
    QTest::mousePress(WindowOf(view), Qt::RightButton, {}, InWindow(view, RowPoint(view, row)));
}

// Where a person finds the item: scrolled into view first, as with the wheel.
QPoint VisibleItemPoint(const QTreeWidget* tree, const QTreeWidgetItem* item)
{
    const_cast<QTreeWidget*>(tree)->scrollToItem(item);
    return tree->viewport()->mapTo(tree, tree->visualItemRect(item).center());
}

void RightClickItem(const QTreeWidget* tree, const QTreeWidgetItem* item)
{
    // Only the press, as with a row.
    QTest::mousePress(WindowOf(tree), Qt::RightButton, {}, InWindow(tree, VisibleItemPoint(tree, item)));
}

void ClickItem(const QTreeWidget* tree, const QTreeWidgetItem* item)
{
    Click(tree, VisibleItemPoint(tree, item));
}

void DoubleClickItem(const QTreeWidget* tree, const QTreeWidgetItem* item)
{
    DoubleClick(tree, VisibleItemPoint(tree, item));
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(KeyboardWindow(), key, modifiers);
    WaitForFolderReads();
}

void Type(const QString& text)
{
    for (const char c : text.toLatin1())
        QTest::keyClick(KeyboardWindow(), c);
    WaitForFolderReads();
}

void AltKey(char letter)
{
    QTest::keyClick(KeyboardWindow(), letter, Qt::AltModifier);
}

void WhenModal(std::function<void(QWidget* modal)> act)
{
    // Looks every few milliseconds, from whatever event loop runs then: the dialog's own, once it is up.
    auto* look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, look, [look, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        look->stop();
        look->deleteLater();
        if (QGuiApplication::focusWindow() != modal->windowHandle())
            modal->activateWindow();
        // The window system's activation comes first, the dialog's own focus widget after it: keys
        // typed in between would go to the window left behind.
        EXPECT_TRUE(QTest::qWaitFor([modal] {
            const QWidget* focus = QApplication::focusWidget();
            return modal->isActiveWindow() && (focus == nullptr || focus->window() == modal);
        }));
        act(modal);
    });
    look->start(10);
}

void WhenPopup(std::function<void(QWidget* popup)> act)
{
    auto* look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, look, [look, act = std::move(act)] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr || !popup->isVisible())
            return;
        look->stop();
        look->deleteLater();
        // The button that opened it comes up over its corner, where it opened, choosing nothing. Not at
        // (0, 0): to QTest that is the popup's middle, on a command, which the release would choose.
        QTest::mouseRelease(popup->windowHandle(), Qt::RightButton, {}, QPoint(1, 1));
        act(popup);
    });
    look->start(10);
}
