/*
 * A dialog that restores files and folders as an earlier backup kept them. In the restore rows,
 * each row's strFrom is read as the copy and its strTo as the original today. On opening, the
 * dialog lists the restore points found beside the copies. Choosing one builds a CAsOfView per row
 * for that point's stamp and shows each row's root as a top-level entry, compared with the
 * original. Expanding a folder reads its entries the same way, once. Each read runs through
 * RunOffThread, whose second callable takes the result and updates the widgets. The counter
 * m_nShown drops results that belong to a backup no longer chosen. Ticked entries become a
 * CEarlierVersionChoice, restored over the originals or into a folder the user picks.
 */
#include "pages/CEarlierVersionDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <cstring>

#include "controls/CFolderDialog.h"
#include "engine/AsOfChange.h"
#include "engine/AsOfTime.h"
#include "pages/EarlierVersionRestore.h"
#include "platform/CMessageBoxService.h"
#include "platform/Paths.h"
#include "qtbase/AccessibleStatus.h"
#include "qtbase/OffThread.h"
#include "qtbase/QtText.h"

namespace {

// Each entry keeps its data in the name column under these roles. Paths and names are stored as
// QByteArray, not QString, so their bytes come back unchanged through Bytes even when they are not
// valid text.
constexpr int kItemRole = Qt::UserRole;      // the index of the profile's item the entry is of
constexpr int kBelowRole = Qt::UserRole + 1; // its path below the item's copy, as bytes
constexpr int kReadRole = Qt::UserRole + 2;  // a folder whose entries were read
constexpr int kNameRole = Qt::UserRole + 3;  // the name it is restored under, as bytes

enum EColumn
{
    kName,
    kSize,
    kModified,
    kNow,
    // kColumns is the number of columns, used by setColumnCount.
    kColumns
};

QString ChangeText(int change)
{
    // Same gives an empty cell; AddEntry gives screen readers "as today" for it. A value outside
    // the enumeration also gives empty text.
    switch (static_cast<EAsOfChange>(change)) {
    case EAsOfChange::ChangedSince:
        return QStringLiteral("changed since");
    case EAsOfChange::NotThereNow:
        return QStringLiteral("not there now");
    case EAsOfChange::Same:
        break;
    }
    return {};
}

std::string Bytes(const QTreeWidgetItem* item, int role)
{
    return item->data(kName, role).toByteArray().toStdString();
}

QString NoBackupsText(int error, const std::string& unreadable)
{
    // A nonzero error names the path that could not be read and gives the system's reason; zero
    // means the read worked and no restore point was found.
    if (error != 0)
        return ToQt("Cannot read the earlier versions of " + unreadable + ": " + std::strerror(error));
    return QStringLiteral("No backup of this profile kept earlier versions. Turn on File > Backups keep earlier "
                          "versions, and each backup from then on keeps what it replaces or removes.");
}

// A control under its label.
QVBoxLayout* Labelled(QWidget* label, QWidget* control)
{
    auto* column = new QVBoxLayout;
    column->addWidget(label);
    column->addWidget(control);
    return column;
}

} // namespace

CEarlierVersionDlg::CEarlierVersionDlg(CZephyrcaskDoc& doc, CRunPage& restorePage, CMessageBoxService& messageBoxes,
                                       std::vector<CProfileItem> restoreRows, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_restorePage(restorePage), m_messageBoxes(messageBoxes),
      m_rows(std::move(restoreRows)), m_pBackups(new QListWidget(this)), m_pEntries(new QTreeWidget(this)),
      m_pStatus(new QLabel(this)), m_pRestore(new QPushButton(QStringLiteral("&Restore"), this)),
      m_pRestoreTo(new QPushButton(QStringLiteral("Restore &to folder..."), this))
{
    setObjectName(QStringLiteral("earlierVersionDlg"));
    setWindowTitle(QString::fromLatin1(kEarlierVersionCaption));
    resize(780, 440);
    auto* backupsLabel = new QLabel(QStringLiteral("&Backups:"), this);
    backupsLabel->setBuddy(m_pBackups);
    auto* entriesLabel =
        new QLabel(QStringLiteral("&Files and folders as they were then (tick what to restore):"), this);
    entriesLabel->setBuddy(m_pEntries);
    m_pBackups->setObjectName(QStringLiteral("backupList"));
    m_pBackups->setAccessibleName(QStringLiteral("Backups"));
    m_pBackups->setAccessibleDescription(
        QStringLiteral("The profile's backups that kept earlier versions, newest first"));
    m_pEntries->setObjectName(QStringLiteral("entryTree"));
    m_pEntries->setAccessibleName(QStringLiteral("Files and folders as they were then"));
    m_pEntries->setAccessibleDescription(QStringLiteral("Space ticks the highlighted entry; the last column says how "
                                                        "it stands to the original today"));
    SetUpEntryTree();
    m_pStatus->setObjectName(QStringLiteral("earlierVersionStatus"));
    m_pStatus->setWordWrap(true);
    m_pRestore->setObjectName(QStringLiteral("restoreChosen"));
    m_pRestore->setAccessibleDescription(QStringLiteral("Restores the ticked entries over their originals, after a "
                                                        "warning; what they replace goes to the Trash"));
    m_pRestoreTo->setObjectName(QStringLiteral("restoreChosenTo"));
    m_pRestoreTo->setAccessibleDescription(QStringLiteral("Makes the ticked entries as they were then in a folder "
                                                          "you choose, each under its own name"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_pRestore, QDialogButtonBox::ActionRole);
    buttons->addButton(m_pRestoreTo, QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    // Enter on the list of backups or the tree closes the window: it never starts a restore by itself.
    close->setDefault(true);
    close->setObjectName(QStringLiteral("closeButton"));

    // The backups on the left, the entries on the right; the status and the buttons below.
    auto* lists = new QHBoxLayout;
    // Stretch factors 1 and 3 give the backup list a quarter of the spare width and the entry tree
    // three quarters.
    lists->addLayout(Labelled(backupsLabel, m_pBackups), 1);
    lists->addLayout(Labelled(entriesLabel, m_pEntries), 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(m_pStatus);
    layout->addWidget(buttons);

    connect(m_pBackups, &QListWidget::currentRowChanged, this, &CEarlierVersionDlg::ShowBackup);
    connect(m_pEntries, &QTreeWidget::itemExpanded, this, &CEarlierVersionDlg::ReadFolder);
    connect(m_pRestore, &QPushButton::clicked, this, &CEarlierVersionDlg::OnRestore);
    connect(m_pRestoreTo, &QPushButton::clicked, this, &CEarlierVersionDlg::OnRestoreToFolder);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_pBackups->setFocus();
    // Called last, after the connections, so the first results find the list wired; the list fills
    // only when the read ends.
    ReadBackups();
}

void CEarlierVersionDlg::SetUpEntryTree()
{
    m_pEntries->setColumnCount(kColumns);
    m_pEntries->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified then"), QStringLiteral("Today")});
    // The Today column is not sized here: a tree's header stretches its last section by default,
    // so it takes what is left.
    m_pEntries->header()->resizeSection(kName, 240);
    m_pEntries->header()->resizeSection(kSize, 80);
    m_pEntries->header()->resizeSection(kModified, 140);
    // The tick is in the name's column: a click anywhere on a row makes that the current cell, for Space.
    m_pEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pEntries->setAllColumnsShowFocus(true);
    // Example: a click on a Size cell moves the current index to the Name cell of the same row,
    // where Space toggles the tick.
    connect(m_pEntries->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
        if (now.column() != kName)
            m_pEntries->setCurrentIndex(now.siblingAtColumn(kName));
    });
}

void CEarlierVersionDlg::SayStatus(const QString& text)
{
    m_pStatus->setText(text);
    // The label shows the text, and the accessible status lets a screen reader announce it.
    SetStatusText(m_pStatus, text);
}

void CEarlierVersionDlg::ReadBackups()
{
    SayStatus(QStringLiteral("Reading the backups..."));
    // The copies' paths are gathered by value into the read's callable, so the worker touches no
    // member of the dialog.
    std::vector<std::string> copies;
    for (const CProfileItem& row : m_rows)
        copies.push_back(row.strFrom);
    struct CRead
    {
        std::vector<CRestorePoint> points;
        std::string strUnreadable;
        int nError = 0;
    };
    RunOffThread<CRead>(
        this,
        [copies] {
            CRead read;
            // ListRestorePoints returns an error number and names in strUnreadable the path it
            // could not read.
            read.nError = ListRestorePoints(copies, &read.points, &read.strUnreadable);
            return read;
        },
        [this](CRead& read) {
            // m_points is set before ShowBackups runs, which reads it, and before any row of the
            // list exists, since ShowBackup indexes it by row.
            m_points = std::move(read.points);
            ShowBackups(read.nError, read.strUnreadable);
        });
}

void CEarlierVersionDlg::ShowBackups(int error, const std::string& unreadable)
{
    if (error != 0 || m_points.empty()) {
        SayStatus(NoBackupsText(error, unreadable));
        return;
    }
    SayStatus(QStringLiteral("Choose a backup."));
    // The list's rows line up with m_points by index, which ShowBackup and TickedChoice rely on.
    for (const CRestorePoint& point : m_points)
        m_pBackups->addItem(ToQt(LocalTimeText(point.when)));
}

void CEarlierVersionDlg::ShowBackup(int row)
{
    m_pEntries->clear();
    m_views.clear();
    // The counter goes up before the range check, so even a cleared choice (row -1) voids reads
    // still running. Example: backups 0 then 1 are picked quickly; the counter goes to 1, then 2,
    // and backup 0's result, tagged 1, is dropped.
    const int shown = ++m_nShown;
    if (row < 0 || row >= static_cast<int>(m_points.size()))
        return;
    SayStatus(QStringLiteral("Reading the backup of ") + m_pBackups->item(row)->text() + QStringLiteral("..."));
    struct CRead
    {
        CViews views;
        std::vector<std::optional<CShown>> roots;
    };
    RunOffThread<CRead>(
        this,
        [rows = m_rows, stamp = m_points[static_cast<std::size_t>(row)].strStamp] {
            CRead read;
            for (const CProfileItem& item : rows) {
                read.views.push_back(std::make_shared<const CAsOfView>(item.strFrom, stamp));
                // The entry at the empty path is the item's root; when there is none, the item had
                // no copy as of that backup and gets no top-level entry.
                const std::optional<CAsOfEntry> root = read.views.back()->EntryAt(std::string());
                read.roots.push_back(
                    root ? std::optional<CShown>(CShown{*root, static_cast<int>(AsOfChangeOf(*root, item.strTo))})
                         : std::nullopt);
            }
            return read;
        },
        [this, shown](CRead& read) {
            if (shown == m_nShown)
                ShowItems(read.views, read.roots);
        });
}

void CEarlierVersionDlg::ShowItems(const CViews& views, const std::vector<std::optional<CShown>>& roots)
{
    // roots, m_rows and the views are indexed alike, and that index is what kItemRole keeps.
    m_views = views;
    for (std::size_t item = 0; item < roots.size(); ++item) {
        if (!roots[item])
            continue;
        QTreeWidgetItem* top = AddEntry(nullptr, item, std::string(), *roots[item]);
        // A top-level entry shows the original's full path instead of its own name, and is
        // restored under the original's last path component.
        top->setText(kName, ToQt(m_rows[item].strTo));
        top->setData(kName, kNameRole, QByteArray::fromStdString(std::string(LastPathComponent(m_rows[item].strTo))));
    }
    SayStatus(m_pEntries->topLevelItemCount() == 0
                  ? QStringLiteral("None of the profile's items was backed up by then.")
                  : QStringLiteral("Tick the files and folders to restore; open a folder to see what it held."));
    // Making the first entry current lets Space tick it without a click first.
    if (QTreeWidgetItem* first = m_pEntries->topLevelItem(0))
        m_pEntries->setCurrentItem(first);
}

QTreeWidgetItem* CEarlierVersionDlg::AddEntry(QTreeWidgetItem* parent, std::size_t item, const std::string& below,
                                              const CShown& shown)
{
    auto* entry = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_pEntries);
    const bool folder = shown.entry.kind == CAsOfEntry::EKind::Folder;
    entry->setText(kName, ToQt(shown.entry.strName));
    // Folders show no size; a file's size is formatted by the user's locale.
    entry->setText(kSize, folder ? QString() : QLocale().formattedDataSize(static_cast<qint64>(shown.entry.nSize)));
    entry->setText(kModified, ToQt(LocalTimeText(shown.entry.mtime.tv_sec)));
    entry->setText(kNow, ChangeText(shown.nChange));
    // What a screen reader says where the eye sees an empty cell.
    entry->setData(kSize, Qt::AccessibleTextRole, folder ? QStringLiteral("folder") : entry->text(kSize));
    entry->setData(kNow, Qt::AccessibleTextRole,
                   shown.nChange == static_cast<int>(EAsOfChange::Same) ? QStringLiteral("as today")
                                                                        : entry->text(kNow));
    // Each entry knows its item and its path below that item's copy, so a tick can be turned back
    // into a path without walking up the tree.
    entry->setData(kName, kItemRole, static_cast<qulonglong>(item));
    entry->setData(kName, kBelowRole, QByteArray::fromStdString(below));
    entry->setData(kName, kNameRole, QByteArray::fromStdString(shown.entry.strName));
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    entry->setCheckState(kName, Qt::Unchecked);
    // Folders show an expand arrow before their entries are read; expanding one is what fires
    // ReadFolder.
    entry->setChildIndicatorPolicy(folder ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
    return entry;
}

void CEarlierVersionDlg::ReadFolder(QTreeWidgetItem* folder)
{
    if (folder->data(kName, kReadRole).toBool())
        return;
    // The flag is set before the read starts, so expanding the folder again, even while the read
    // is running, does not read it twice.
    folder->setData(kName, kReadRole, true);
    const std::size_t item = folder->data(kName, kItemRole).toULongLong();
    const std::string below = Bytes(folder, kBelowRole);
    SayStatus(QStringLiteral("Reading ") + folder->text(kName) + QStringLiteral("..."));
    struct CRead
    {
        std::vector<CShown> entries;
        int nError = 0;
    };
    RunOffThread<CRead>(
        this,
        [view = m_views[item], below, original = JoinPath(m_rows[item].strTo, below)] {
            CRead read;
            std::vector<CAsOfEntry> entries;
            read.nError = view->List(below, &entries);
            for (CAsOfEntry& entry : entries) {
                // Each entry is compared with the same name under the original as it is today.
                const int change = static_cast<int>(AsOfChangeOf(entry, JoinPath(original, entry.strName)));
                read.entries.push_back({std::move(entry), change});
            }
            return read;
        },
        [this, folder, item, below, shown = m_nShown](CRead& read) {
            // Choosing another backup clears the tree and deletes folder, so a stale result must
            // not touch it.
            if (shown != m_nShown)
                return;
            for (const CShown& entry : read.entries)
                AddEntry(folder, item, JoinPath(below, entry.entry.strName), entry);
            // An empty folder loses its arrow once it is read.
            if (read.entries.empty())
                folder->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
            // On an error, the entries that were listed are still added; the status says only part
            // of the folder was read.
            SayStatus(read.nError == 0
                          ? folder->text(kName) + QStringLiteral(" read.")
                          : ToQt("Part of the folder could not be read: ") + ToQt(std::strerror(read.nError)));
        });
}

std::optional<CEarlierVersionChoice> CEarlierVersionDlg::TickedChoice() const
{
    std::vector<CChosenEntry> chosen;
    // The Checked filter visits ticked entries at every depth, top-level and nested alike.
    for (QTreeWidgetItemIterator it(m_pEntries, QTreeWidgetItemIterator::Checked); *it != nullptr; ++it) {
        chosen.push_back({static_cast<std::size_t>((*it)->data(kName, kItemRole).toULongLong()), Bytes(*it, kBelowRole),
                          Bytes(*it, kNameRole)});
    }
    if (chosen.empty()) {
        // With nothing ticked, the user is told so and no choice is returned, so neither restore
        // goes on.
        m_messageBoxes.Show(kEarlierVersionCaption, "Tick the files or folders to restore first.",
                            MB_OK | MB_ICONINFORMATION);
        return std::nullopt;
    }
    // The stamp is that of the backup currently chosen in the list.
    return CEarlierVersionChoice{m_rows, m_points[static_cast<std::size_t>(m_pBackups->currentRow())].strStamp,
                                 OutermostChosen(chosen)};
}

void CEarlierVersionDlg::OnRestore()
{
    if (const std::optional<CEarlierVersionChoice> choice = TickedChoice()) {
        RestoreChosenOverOriginals(m_restorePage, m_doc, m_messageBoxes, *choice);
        // What is there today has changed: each item is compared again.
        ShowBackup(m_pBackups->currentRow());
    }
}

void CEarlierVersionDlg::OnRestoreToFolder()
{
    const std::optional<CEarlierVersionChoice> choice = TickedChoice();
    std::string folder;
    // The no-tick box comes before any folder dialog; a cancelled dialog or an empty folder
    // restores nothing.
    if (choice && CFolderDialog(&folder, this).exec() == QDialog::Accepted && !folder.empty())
        RestoreChosenToFolder(this, m_messageBoxes, *choice, folder);
}
