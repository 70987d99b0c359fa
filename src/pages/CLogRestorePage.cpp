/*
 * Builds and drives the Log / Restore tab: it lays out the log list, the hidden restore list and
 * the restore controls, then wires their clicks. LoadLog and SaveLog move the backup log and the
 * failed runs' items between the document's files and m_log and m_failures. AppendLogRecord adds
 * one record and its failures after a run, then tells the list model. The restore button and the
 * context menu's earlier-version entry both act on the opened profile's swapped rows, the first
 * through an item run, the second through a modal dialog. Delete acts on the row index kept from
 * the last click.
 */
#include "pages/CLogRestorePage.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

#include "controls/CFlatBitmapButton.h"
#include "qtbase/FullTextToolTip.h"
#include "qtbase/QtText.h"
#include "engine/CItemRun.h"
#include "engine/ProfileExclusions.h"
#include "pages/CEarlierVersionDlg.h"
#include "pages/CItemListModel.h"
#include "pages/CLogListModel.h"
#include "pages/COpenedProfile.h"
#include "pages/CStatusArea.h"
#include "pages/ModelToolTip.h"
#include "pages/ReportList.h"
#include "pages/RowClick.h"
#include "platform/CMessageBoxService.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"

CLogRestorePage::CLogRestorePage(CZephyrcaskDoc& doc, COpenedProfile& opened, CMessageBoxService& messageBoxes,
                                 const CDialogUnits& units, QWidget* parent)
    : CRunPage(QStringLiteral("Log / Restore"), QStringLiteral("Successful"), doc, opened, messageBoxes, units, parent),
      m_pRecords(new CLogListModel(m_log, m_failures, this)), m_pRecordView(new QTreeView(this)),
      m_pRestoreItems(new CItemListModel(opened, CItemListModel::ERows::RestoreRows, this)),
      m_pRestoreView(new QTreeView(this)), m_pName(new QLineEdit(this)), m_pButton(new CFlatBitmapButton(this))
{
    // Controls are placed in tab and stacking order, so putting one elsewhere in this sequence
    // changes where Tab lands; the progress bar and status area placed below are made by CRunPage.
    Place(new QGroupBox(QStringLiteral("Backup / Restore Log"), this), 3, 0, 250, 121);
    Place(m_pRecordView, 7, 11, 242, 87);
    auto* deleteButton = new QPushButton(QStringLiteral("&Delete log record"), this);
    Place(deleteButton, 94, 103, 70, 14);
    // The restore list is placed like the others even though it is hidden below, so it keeps its
    // slot in the control order.
    Place(m_pRestoreView, 203, 101, 42, 16);
    Place(new QGroupBox(QStringLiteral("Restore current profile"), this), 2, 124, 199, 79);
    auto* nameLabel = new QLabel(QStringLiteral("Profile:"), this);
    Place(nameLabel, 8, 142, 22, 8);
    Place(m_pName, 41, 139, 80, 14);
    auto* progressLabel = new QLabel(QStringLiteral("Progress:"), this);
    Place(progressLabel, 8, 163, 30, 8);
    Place(m_pProgress, 41, 161, 80, 14);
    auto* statusLabel = new QLabel(QStringLiteral("Status:"), this);
    Place(statusLabel, 8, 185, 23, 8);
    Place(m_pStatusArea, 41, 183, 80, 14);
    Place(m_pButton, 133, 145, 55, 40);
    auto* exitButton = new QPushButton(QStringLiteral("&Exit"), this);
    exitButton->setFlat(true);
    Place(exitButton, 208, 149, 44, 34);

    deleteButton->setObjectName(QStringLiteral("deleteLogRecord"));
    exitButton->setObjectName(QStringLiteral("exitButton"));
    m_pName->setObjectName(QStringLiteral("profileName"));
    m_pName->setReadOnly(true);
    ShowFullTextWhenCut(m_pName);
    m_pProgress->setOrientation(Qt::Vertical);
    m_pButton->setObjectName(QStringLiteral("restoreButton"));
    m_pButton->LoadBitmaps(163, 161, 161);

    m_pRecordView->setObjectName(QStringLiteral("recordList"));
    // The hidden restore list takes its column widths from the record list's width.
    const int width = m_pRecordView->width();
    // Five column shares that add up to 1.0 of the record list's width; the restore list's three
    // shares below also add up to 1.0.
    SetUpReportList(m_pRecordView, m_pRecords, width, {0.1, 0.3, 0.3, 0.15, 0.15});
    ShowModelToolTips(m_pRecordView);
    m_pRecordView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pRecordView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pRestoreView->setObjectName(QStringLiteral("restoreList"));
    SetUpReportList(m_pRestoreView, m_pRestoreItems, width, {0.1, 0.45, 0.45});
    m_pRestoreView->hide();

    // What a screen reader says of each control: a label's buddy is named by it, the rest by their group
    // box or their picture's words.
    nameLabel->setBuddy(m_pName);
    progressLabel->setBuddy(m_pProgress);
    m_pProgress->setAccessibleName(QStringLiteral("Restore progress"));
    statusLabel->setBuddy(m_pStatusArea);
    m_pStatusArea->setAccessibleDescription(QStringLiteral("Status of the restore"));
    m_pRecordView->setAccessibleName(QStringLiteral("Backup / Restore Log"));
    m_pRecordView->setAccessibleDescription(QStringLiteral("The finished runs: type, date and time, profile, files "
                                                           "and folders. Delete log record acts on the highlighted row"));
    m_pRestoreView->setAccessibleName(QStringLiteral("Restore list"));
    deleteButton->setAccessibleDescription(QStringLiteral("Deletes the highlighted record from the log"));
    m_pButton->setAccessibleName(QStringLiteral("RESTORE!"));
    m_pButton->setAccessibleDescription(QStringLiteral("Restores the opened profile: copies each copy back over its "
                                                       "original, after a warning"));
    exitButton->setAccessibleDescription(QStringLiteral("Saves everything and closes Zephyrcask"));

    // A click remembers its row for DeleteLogRecord; the context menu works from the clicked point
    // instead.
    OnRowClick(m_pRecordView, [this](int row) { m_nRememberedRow = row; });
    OfferEarlierVersionsOnRecords();
    connect(deleteButton, &QPushButton::clicked, this, &CLogRestorePage::DeleteLogRecord);
    connect(m_pButton, &QAbstractButton::clicked, this, &CLogRestorePage::OnRestore);
    // Exit closes the top-level window, not this page, which is a tab inside it.
    connect(exitButton, &QPushButton::clicked, this, [this] { window()->close(); });
}

void CLogRestorePage::LoadLog()
{
    // The problem count is compared after the load, rather than relying only on the catch, so any
    // problem counted during the load sets the failures file aside; for example 2 before and 3
    // after does.
    const int problemsBefore = m_doc.DataFileProblems();
    try {
        m_log.LoadLog(m_doc);
    } catch (const CDataFileError& error) {
        m_doc.ReportDataFileError(error);
    }
    // A log not read whole may have lost records whose items only the failures file still holds.
    if (m_doc.DataFileProblems() != problemsBefore)
        CRunFailureLog::KeepAsideWhenWritten(m_doc);
    // Failures are matched against the records just read, so they can only load after m_log; a
    // returned text is a problem to show, and an empty one means none.
    if (const std::string problem = m_failures.Load(m_doc, m_log.Records()); !problem.empty())
        m_doc.AppMessageBox(problem);
    // The model is reset once, after both loads, so the view reads the log and its failures
    // together.
    m_pRecords->Reset();
}

void CLogRestorePage::SaveLog()
{
    // The log is written before the failures, so a throw from the log save leaves the failures
    // file unwritten.
    m_log.SaveLog(m_doc);
    m_failures.Save(m_doc, m_log.Records());
}

void CLogRestorePage::AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures)
{
    // The record is appended first so that RecordLast attaches the failures to this newest record.
    m_log.AppendLogRecord(m_doc, kind);
    const std::string problem = m_failures.RecordLast(m_doc, m_log.Records(), failures);
    // The row is added before any problem box, so the log list already shows the run while the box
    // is up.
    m_pRecords->AppendRecordRow();
    if (!problem.empty())
        m_doc.AppMessageBox(problem, MB_OK | MB_ICONSTOP);
}

void CLogRestorePage::DeleteLogRecord()
{
    // The remembered row is not changed here after a delete, so pressing again uses the same
    // index; -1 before any click, or an index at or past the end, deletes nothing.
    if (m_nRememberedRow >= 0 && m_nRememberedRow < m_pRecords->rowCount())
        m_pRecords->RemoveRecordRow(m_nRememberedRow);
}

void CLogRestorePage::OnRestore()
{
    CExclusionRules rules;
    // Nothing runs when the opened profile's exclusion rules cannot be loaded.
    if (!LoadProfileExclusions(m_doc, m_doc.m_nOpenedProfile, &rules))
        return;
    // The run copies RestoreRows, the items with their paths swapped, so each copy goes back over
    // its original; rules is declared before run so it outlives it, as SetExclusions takes only
    // its address.
    CItemRun run(*this, m_doc, m_opened.RestoreRows());
    run.SetUseTrash(true);
    run.SetAskAboutMachines(true);
    run.SetExclusions(&rules);
    run.RunRestore();
}

void CLogRestorePage::OfferEarlierVersionsOnRecords()
{
    // The menu comes from the view's request signal rather than a fixed context menu, so each row
    // can be refused.
    m_pRecordView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pRecordView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex row = m_pRecordView->indexAt(at);
        // A click off the rows gives an invalid index and no menu; otherwise the view's row number
        // indexes the log's records directly, and only a record whose profile equals the opened
        // profile's name is offered the entry.
        if (!row.isValid() ||
            m_log.Records()[static_cast<std::size_t>(row.row())].strProfile != FromQt(m_strProfileName))
            return;
        QMenu menu(this);
        menu.setAccessibleName(QStringLiteral("Log record"));
        const QAction* offered = menu.addAction(QStringLiteral("&Restore an earlier version..."));
        // Opened once the menu has gone with the click that chose it, for the next clicks to reach the dialog.
        if (menu.exec(m_pRecordView->viewport()->mapToGlobal(at)) == offered)
            RestoreEarlierVersion();
    });
}

void CLogRestorePage::RestoreEarlierVersion()
{
    // With no profile open there are no rows to offer, so a NoProfileOpen restore report is shown
    // instead of the dialog.
    if (m_opened.Slot() < 0) {
        CRunReport none;
        none.reason = ERunReason::NoProfileOpen;
        none.kind = ERunKind::Restore;
        Tell(none);
        return;
    }
    // The dialog is modal over the top-level window and gets the swapped rows, the same list a
    // restore copies.
    CEarlierVersionDlg dialog(m_doc, *this, m_messageBoxes, m_opened.RestoreRows(), window());
    dialog.exec();
}

void CLogRestorePage::PushTexts()
{
    // Called through RefreshStatus, so a name given to SetProfileName shows only at the next
    // refresh.
    m_pName->setText(m_strProfileName);
}
