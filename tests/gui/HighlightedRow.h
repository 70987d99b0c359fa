#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>

// The row a list highlights, when exactly one is and it is also the current row (where the keys go on
// from); -1 when none is highlighted or current; -2 for anything else, which a person would misread.
inline int HighlightedRow(const QAbstractItemView* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return list->currentIndex().isValid() ? -2 : -1;
    return rows.size() == 1 && list->currentIndex().row() == rows[0].row() ? rows[0].row() : -2;
}
