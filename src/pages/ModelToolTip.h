#pragma once

class QAbstractItemView;

// Shows the tooltip the model gives a cell (Qt::ToolTipRole) when it gives one, before the view's other
// tooltips: install it after them. Cells without one are left to those.
void ShowModelToolTips(QAbstractItemView* view);
