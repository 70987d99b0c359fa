#pragma once

#include <QTreeWidgetItem>

// The child of item with this text, or null.
inline QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* item, const QString& text)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == text)
            return item->child(i);
    }
    return nullptr;
}
