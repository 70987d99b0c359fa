#pragma once

#include <functional>

class QAbstractItemView;

// Calls onClick with the row a person clicked in view: a mouse click on a row, or Space on the current
// row, which is the keyboard's click. Arrow keys only move the selection; clicks below the rows hit
// nothing.
void OnRowClick(QAbstractItemView* view, std::function<void(int row)> onClick);
