#include "pages/CLogListModel.h"

#include "qtbase/QtText.h"
#include "pages/StripIcons.h"
#include "store/CBackupLog.h"

CLogListModel::CLogListModel(CBackupLog& log, QObject* parent)
    : QAbstractTableModel(parent), m_log(log), m_backupIcon(StripIcon(159, 0)), m_restoreIcon(StripIcon(159, 1))
{
}

void CLogListModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void CLogListModel::AppendRecordRow()
{
    // Called after the log grew by one record: announce it as the last row.
    const int row = rowCount() - 1;
    beginInsertRows({}, row, row);
    endInsertRows();
}

void CLogListModel::RemoveRecordRow(int row)
{
    beginRemoveRows({}, row, row);
    m_log.Records().erase(m_log.Records().begin() + row);
    endRemoveRows();
}

int CLogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_log.Records().size());
}

int CLogListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant CLogListModel::data(const QModelIndex& index, int role) const
{
    const CLogRecord& record = m_log.Records()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DecorationRole && index.column() == 0)
        return record.ImageIndex() == 0 ? m_backupIcon : m_restoreIcon;
    if (role != Qt::DisplayRole)
        return {};
    const std::string* texts[] = {&record.strType, &record.strDateTime, &record.strProfile, &record.strFiles,
                                  &record.strFolders};
    return ToQt(*texts[index.column()]);
}

QVariant CLogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString headings[] = {QStringLiteral("Type"), QStringLiteral("Date/Time:"), QStringLiteral("Profile:"),
                                       QStringLiteral("# Files:"), QStringLiteral("# Folders:")};
    return headings[section];
}
