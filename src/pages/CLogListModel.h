#pragma once

#include <QAbstractTableModel>
#include <QIcon>

class CBackupLog;
class CRunFailureLog;

// The log's records as rows: type beside its picture, date and time, profile, and the two counts. A
// failed run shows a warning picture instead, says so in its accessible text, and lists its failed
// items in its tooltip. Reads the log's own lists, so that a long history costs no copy.
class CLogListModel final : public QAbstractTableModel
{
public:
    CLogListModel(CBackupLog& log, CRunFailureLog& failures, QObject* parent);

    // Tell the views that the whole list, one appended row, or one removed row changed.
    void Reset();
    void AppendRecordRow();
    void RemoveRecordRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant FailedRunData(const QModelIndex& index, int role) const;

    CBackupLog& m_log;
    CRunFailureLog& m_failures;
    QIcon m_backupIcon;
    QIcon m_restoreIcon;
    QIcon m_warningIcon;
};
