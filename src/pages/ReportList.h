#pragma once

#include <initializer_list>

class QAbstractItemModel;
class QTreeView;

// A list in report view over model: no tree decoration, rows of one height, and each column a share of
// width (truncated to whole pixels); a cell cut short shows its whole text as a tooltip.
void SetUpReportList(QTreeView* view, QAbstractItemModel* model, int width, std::initializer_list<double> shares);
