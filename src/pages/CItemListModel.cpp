#include "pages/CItemListModel.h"

#include "qtbase/QtText.h"
#include "pages/StripIcons.h"

CItemListModel::CItemListModel(bool showPictures, QObject* parent)
    : QAbstractTableModel(parent), m_bShowPictures(showPictures), m_fileIcon(StripIcon(136, 0)),
      m_folderIcon(StripIcon(136, 1))
{
}

void CItemListModel::InsertItem(int row, const CProfileItem& item)
{
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    m_items.insert(m_items.begin() + row, item);
    endInsertRows();
}

void CItemListModel::RemoveItem(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_items.erase(m_items.begin() + row);
    endRemoveRows();
}

void CItemListModel::Clear()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}

int CItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

int CItemListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CItemListModel::data(const QModelIndex& index, int role) const
{
    const CProfileItem& item = m_items[static_cast<std::size_t>(index.row())];
    if (role == Qt::DecorationRole && index.column() == 0 && m_bShowPictures)
        return item.kind == EItemKind::Folder ? m_folderIcon : m_fileIcon;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case 1:
        return ToQt(item.strFrom);
    case 2:
        return ToQt(item.strTo);
    default:
        return {};
    }
}

QVariant CItemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString headings[] = {QStringLiteral("Type"), QStringLiteral("From Path:"),
                                       QStringLiteral("To Path:")};
    return headings[section];
}
