#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

#include "pages/COpenedProfile.h"
#include "store/ProfileFile.h"

// A list of the opened profile's items: a Type column with the file or folder picture, then two path
// columns. The paths stay bytes; they are only turned into text for display. The opened profile keeps
// every such list in step with itself.
class CItemListModel final : public QAbstractTableModel, public COpenedProfile::IView
{
public:
    enum class ERows
    {
        Items,      // each item as it is
        RestoreRows // no pictures, and the to path before the from path
    };
    CItemListModel(COpenedProfile& profile, ERows rows, QObject* parent);

    const std::vector<CProfileItem>& Items() const;

    void BeginReset() override { beginResetModel(); }
    void EndReset() override { endResetModel(); }
    void BeginInsert(int row) override { beginInsertRows({}, row, row); }
    void EndInsert() override { endInsertRows(); }
    void BeginRemove(int row) override { beginRemoveRows({}, row, row); }
    void EndRemove() override { endRemoveRows(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const COpenedProfile& m_profile;
    ERows m_rows;
    QIcon m_fileIcon;
    QIcon m_folderIcon;
};
