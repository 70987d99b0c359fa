/*
 * Sets a tree view up as a flat list. Column n gets width times the n-th share, e.g. width 400
 * with shares {0.5, 0.25} gives 200 and 100 pixels.
 */
#include "pages/ReportList.h"

#include <QHeaderView>
#include <QTreeView>

#include "qtbase/FullTextToolTip.h"

void SetUpReportList(QTreeView* view, QAbstractItemModel* model, int width, std::initializer_list<double> shares)
{
    view->setModel(model);
    ShowFullTextWhenCut(view);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    int column = 0;
    for (const double share : shares)
        view->header()->resizeSection(column++, static_cast<int>(width * share));
}
