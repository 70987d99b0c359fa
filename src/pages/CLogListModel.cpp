/*
 * Shows the log's records as a flat table, reading CBackupLog's records and CRunFailureLog's
 * failures by the same row index on each call. The owner changes the log and then calls Reset or
 * AppendRecordRow; RemoveRecordRow does the removal itself, so the two lists stay matched row for
 * row. For a row with failures, FailedRunData answers the picture, tooltip and accessible roles
 * before the plain record data.
 */
#include "pages/CLogListModel.h"

#include <QApplication>
#include <QStyle>

#include "qtbase/QtText.h"
#include "pages/RunFailureText.h"
#include "pages/StripIcons.h"
#include "store/CBackupLog.h"
#include "store/RunFailureLog.h"

CLogListModel::CLogListModel(CBackupLog& log, CRunFailureLog& failures, QObject* parent)
    : QAbstractTableModel(parent), m_log(log), m_failures(failures), m_backupIcon(StripIcon(159, 0)),
      m_restoreIcon(StripIcon(159, 1)), m_warningIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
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
    // Both lists lose the same row between begin and end, so the failures stay matched to their
    // records by row.
    m_log.Records().erase(m_log.Records().begin() + row);
    m_failures.Erase(static_cast<std::size_t>(row));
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
    // Failure data comes first, so a failed run's warning picture replaces its backup or restore
    // picture.
    if (const QVariant failed = FailedRunData(index, role); failed.isValid())
        return failed;
    if (role == Qt::DecorationRole && index.column() == 0)
        return record.ImageIndex() == 0 ? m_backupIcon : m_restoreIcon;
    if (role != Qt::DisplayRole)
        return {};
    // Indexed by column, in the order of the five headings.
    const std::string* texts[] = {&record.strType, &record.strDateTime, &record.strProfile, &record.strFiles,
                                  &record.strFolders};
    return ToQt(*texts[index.column()]);
}

QVariant CLogListModel::FailedRunData(const QModelIndex& index, int role) const
{
    // An invalid value sends data on to the record's own text and pictures.
    if (role != Qt::DecorationRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole &&
        role != Qt::AccessibleDescriptionRole)
        return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const std::vector<CItemFailure>& failures = m_failures.FailuresOf(row);
    if (failures.empty())
        return {};
    const CLogRecord& record = m_log.Records()[row];
    const QString kindWord = record.ImageIndex() == 0 ? QStringLiteral("Backup") : QStringLiteral("Restore");
    // The tooltip lists the failures in every column; the other roles answer only in column 0.
    if (role == Qt::ToolTipRole)
        return FailureToolTip(kindWord, failures);
    if (index.column() != 0)
        return {};
    if (role == Qt::DecorationRole)
        return m_warningIcon;
    // The picture and the tooltip are what a sighted person has of the failure; a screen reader says both.
    if (role == Qt::AccessibleDescriptionRole)
        return FailureToolTip(kindWord, failures);
    return ToQt(record.strType) + QStringLiteral(", ") + FailureHeadline(kindWord, failures);
}

QVariant CLogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString headings[] = {QStringLiteral("Type"), QStringLiteral("Date/Time:"), QStringLiteral("Profile:"),
                                       QStringLiteral("# Files:"), QStringLiteral("# Folders:")};
    return headings[section];
}
