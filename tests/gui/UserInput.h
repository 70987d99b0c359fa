#pragma once

#include <QPoint>
#include <QString>
#include <Qt>
#include <functional>

class QAbstractItemView;
class QModelIndex;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Input as a person gives it: mouse events go to the top-level window at window coordinates and keys to
// the window that has the keyboard, so Qt's own hit-testing and focus decide which widget gets them. A
// control that something covers, or that cannot take the focus, does not get them.

// The point of a widget in its top-level window's coordinates (its centre when no point is given).
QPoint InWindow(const QWidget* widget, QPoint local);
QPoint InWindow(const QWidget* widget);

void Click(const QWidget* widget, QPoint local, Qt::KeyboardModifiers modifiers = {});
void Click(const QWidget* widget);
void DoubleClick(const QWidget* widget, QPoint local);
void Press(const QWidget* widget, QPoint local);
void Release(const QWidget* widget, QPoint local);
void MoveTo(const QWidget* widget, QPoint local);

// A click on a row (column 1 when the list has one, where the text is) or a tree item, scrolled into
// view first as with the wheel.
void ClickRow(const QAbstractItemView* view, int row);
void ClickItem(const QTreeWidget* tree, const QTreeWidgetItem* item);
// A right click on a row, where a person asks for its context menu: the press on the row, the release on
// the menu that opens (WhenPopup gives it), as the window system hands them out.
void RightClickRow(const QAbstractItemView* view, int row);
void RightClickItem(const QTreeWidget* tree, const QTreeWidgetItem* item);
// Opens or closes a tree item as a person does: a double click on it.
void DoubleClickItem(const QTreeWidget* tree, const QTreeWidgetItem* item);

// Keys go to the application's focus window, as the keyboard's do.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
void Type(const QString& text);
// Alt and the underlined letter of a control's label.
void AltKey(char letter);

// Acts on the next popup (a context menu) as soon as it is up, from within its own event loop, once the
// right button that opened it is up.
void WhenPopup(std::function<void(QWidget* popup)> act);
// Acts on the next modal window as soon as it is up and has the keyboard, from within its own event loop.
void WhenModal(std::function<void(QWidget* modal)> act);
