#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

#include "store/ProfileFile.h"

// Rows of profile items: a Type column with the file or folder picture, then two path columns. The
// paths stay bytes; they are only turned into text for display.
class CItemListModel final : public QAbstractTableModel
{
public:
    // The restore list shows no pictures, and its path columns hold the to path before the from path.
    CItemListModel(bool showPictures, QObject* parent);

    const std::vector<CProfileItem>& Items() const { return m_items; }
    void InsertItem(int row, const CProfileItem& item);
    void RemoveItem(int row);
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool m_bShowPictures;
    std::vector<CProfileItem> m_items;
    QIcon m_fileIcon;
    QIcon m_folderIcon;
};
