#pragma once

#include <QPoint>
#include <functional>

class QAbstractItemView;

// Asks for a list's context menu as a person does: a right click, or the keyboard's Menu key or Shift+F10,
// which open it on the current row. show gets the point in the view's viewport to open it at.
void OnRowMenu(QAbstractItemView* view, std::function<void(const QPoint& at)> show);
