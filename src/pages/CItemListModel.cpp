/*
 * A flat table over either the opened profile's items or its restore rows, chosen once by ERows.
 * It reads the profile's list on each call and keeps no copy, and Watch registers it so that the
 * profile's Begin and End calls announce each change.
 */
#include "pages/CItemListModel.h"

#include "qtbase/QtText.h"
#include "pages/StripIcons.h"

CItemListModel::CItemListModel(COpenedProfile& profile, ERows rows, QObject* parent)
    : QAbstractTableModel(parent), m_profile(profile), m_rows(rows), m_fileIcon(StripIcon(136, 0)),
      m_folderIcon(StripIcon(136, 1))
{
    profile.Watch(this);
}

const std::vector<CProfileItem>& CItemListModel::Items() const
{
    return m_rows == ERows::Items ? m_profile.Items() : m_profile.RestoreRows();
}

int CItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Items().size());
}

int CItemListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CItemListModel::data(const QModelIndex& index, int role) const
{
    const CProfileItem& item = Items()[static_cast<std::size_t>(index.row())];
    // Only Items mode shows the file or folder picture; column 0 has no text.
    if (role == Qt::DecorationRole && index.column() == 0 && m_rows == ERows::Items)
        return item.kind == EItemKind::Folder ? m_folderIcon : m_fileIcon;
    // Display and tooltip give the same path text.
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
    // section runs from 0 to 2, the three columns that columnCount gives.
    return headings[section];
}
