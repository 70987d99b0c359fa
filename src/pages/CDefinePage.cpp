/*
 * The Define tab, where the opened profile's items are built. Two trees pick a source and a
 * destination folder; Add turns the pair into a new item, Delete File removes the row last clicked
 * in the item list, and Save writes the items to the slot's definition file. The item list and the
 * count band read the same CItemListModel over COpenedProfile, so changes made through m_opened
 * show in both; the band also repaints after each add and delete. Context menus on the source tree
 * and the item list open the exclusions dialog, and on an entry inside a folder item they offer to
 * add a rule that leaves it out. Actions that need a profile first check that a slot is opened,
 * and data file errors go to the document's error report.
 */
#include "pages/CDefinePage.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTreeView>

#include "qtbase/AccessibleStatus.h"
#include "qtbase/CProgressBar.h"
#include "qtbase/QtText.h"
#include "controls/CFolderTreeCtrl.h"
#include "qtbase/FullTextToolTip.h"
#include "engine/ItemOverlap.h"
#include "engine/RuleLines.h"
#include "pages/COpenedProfile.h"
#include "pages/CExclusionsDlg.h"
#include "pages/CItemListModel.h"
#include "qtbase/CyanBand.h"
#include "pages/ReportList.h"
#include "pages/RowClick.h"
#include "pages/RowMenu.h"
#include "platform/CMessageBoxService.h"
#include "platform/Paths.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/ExclusionFile.h"
#include "store/ProfileRules.h"

namespace {

const char* const kNoProfileText = "No backup profile selected. Click on the Profiles tab to\t\t\t\t  \n"
                                   "create a new Backup Profile or select an existing profile.";

} // namespace

// The item count, bold cyan on black, right-aligned; to a screen reader a status that says each new count.
class CCountBand final : public QFrame
{
public:
    // The band keeps a reference to the model, not a copy of its count, and counts rows again each
    // time it paints or speaks.
    CCountBand(const CItemListModel& items, QWidget* parent) : QFrame(parent), m_items(items)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // tell sets the accessible status from the current row count. It runs once now for the
        // starting count, then after each insert, removal or reset.
        const auto tell = [this] { SetStatusText(this, SpokenText()); };
        tell();
        connect(&items, &QAbstractItemModel::rowsInserted, this, tell);
        connect(&items, &QAbstractItemModel::rowsRemoved, this, tell);
        connect(&items, &QAbstractItemModel::modelReset, this, tell);
        setAccessibleDescription(QStringLiteral("Number of items in the Backup Profile Definition"));
    }

    // Text is digits only, for painting; SpokenText adds the word: 1 gives "1 item", 3 gives "3
    // items", and 0 gives "0 items".
    QString Text() const { return QString::number(m_items.rowCount()); }
    QString SpokenText() const
    {
        return m_items.rowCount() == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(m_items.rowCount());
    }

protected:
    // The frame draws first, then a black fill over the whole rectangle, then the count
    // right-aligned in a band that ends 7 pixels short of the right edge.
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        PaintCyanBand(painter, rect().adjusted(0, 0, -7, 0), Text(), 12, Qt::AlignRight);
    }

private:
    const CItemListModel& m_items;
};

CDefinePage::CDefinePage(CZephyrcaskDoc& doc, COpenedProfile& opened, CMessageBoxService& messageBoxes,
                         const CDialogUnits& units, QWidget* parent)
    : CPage(QStringLiteral("Define"), 257, 218, doc, opened, messageBoxes, units, parent),
      m_pItems(new CItemListModel(opened, CItemListModel::ERows::Items, this)), m_pItemView(new QTreeView(this)),
      m_pSourceTree(new CShellTreeCtrl(this)), m_pDestinationTree(new CFolderTreeCtrl(this, &messageBoxes)),
      m_pSourceField(new QLineEdit(this)), m_pDestinationField(new QLineEdit(this)),
      m_pCountBand(new CCountBand(*m_pItems, this))
{
    Place(new QGroupBox(QStringLiteral("Select file/folder to backup"), this), 0, 0, 126, 118);
    Place(m_pSourceTree, 4, 11, 115, 104);
    Place(new QGroupBox(QStringLiteral("Select Backup Folder destination"), this), 131, 0, 126, 118);
    Place(m_pDestinationTree, 138, 11, 115, 104);
    Place(m_pSourceField, 4, 121, 97, 14);
    auto* addButton = new QPushButton(QStringLiteral("=>&Add =>"), this);
    Place(addButton, 109, 122, 40, 15);
    Place(m_pDestinationField, 156, 122, 97, 14);
    Place(new QGroupBox(QStringLiteral("Backup Profile Definition"), this), 0, 138, 254, 72);
    Place(m_pItemView, 4, 147, 184, 59);
    Place(m_pCountBand, 198, 147, 50, 14);
    auto* deleteButton = new QPushButton(QStringLiteral("&Delete File"), this);
    Place(deleteButton, 197, 169, 50, 14);
    auto* saveButton = new QPushButton(QStringLiteral("&Save"), this);
    Place(saveButton, 197, 191, 50, 14);

    m_pSourceTree->setObjectName(QStringLiteral("sourceTree"));
    m_pDestinationTree->setObjectName(QStringLiteral("destinationTree"));
    m_pSourceField->setObjectName(QStringLiteral("sourceText"));
    m_pDestinationField->setObjectName(QStringLiteral("destinationText"));
    // Both fields only show the paths the trees pick, so neither can be typed in.
    for (QLineEdit* field : {m_pSourceField, m_pDestinationField}) {
        field->setReadOnly(true);
        ShowFullTextWhenCut(field);
    }
    m_pCountBand->setObjectName(QStringLiteral("countBand"));
    addButton->setObjectName(QStringLiteral("addButton"));
    deleteButton->setObjectName(QStringLiteral("deleteFileButton"));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    m_pItemView->setObjectName(QStringLiteral("itemList"));
    SetUpReportList(m_pItemView, m_pItems, m_pItemView->width(), {0.15, 0.425, 0.425});

    // What a screen reader says of each control: the group box around it names it, the fields have no label.
    m_pSourceTree->setAccessibleName(QStringLiteral("Select file/folder to backup"));
    m_pSourceTree->setAccessibleDescription(QStringLiteral("Drives and the desktop folder: pick the file or folder "
                                                           "to back up"));
    m_pDestinationTree->setAccessibleName(QStringLiteral("Select Backup Folder destination"));
    m_pDestinationTree->setAccessibleDescription(QStringLiteral("Pick the folder the copy goes into"));
    m_pSourceField->setAccessibleName(QStringLiteral("File or folder to back up"));
    m_pSourceField->setAccessibleDescription(QStringLiteral("The path picked in the source tree"));
    m_pDestinationField->setAccessibleName(QStringLiteral("Backup folder"));
    m_pDestinationField->setAccessibleDescription(QStringLiteral("The folder picked in the destination tree"));
    // The arrows around the word are a picture of the move, not a word to read.
    addButton->setAccessibleName(QStringLiteral("Add"));
    addButton->setAccessibleDescription(QStringLiteral("Adds the picked file or folder to the profile, to be copied "
                                                       "into the picked backup folder"));
    m_pItemView->setAccessibleName(QStringLiteral("Backup Profile Definition"));
    m_pItemView->setAccessibleDescription(QStringLiteral("The profile's items: type, from path and to path. Delete "
                                                         "File acts on the highlighted row"));
    deleteButton->setAccessibleDescription(QStringLiteral("Removes the highlighted item from the profile"));
    saveButton->setAccessibleDescription(QStringLiteral("Saves the profile's items to its definition file"));

    m_pSourceTree->Refresh(true);
    m_pDestinationTree->Refresh(true);

    // A new source pick is what allows the next Add; see AddItem.
    connect(m_pSourceTree, &QTreeWidget::currentItemChanged, this, &CDefinePage::OnSourceSelChanged);
    connect(m_pDestinationTree, &QTreeWidget::currentItemChanged, this, &CDefinePage::OnDestSelChanged);
    // A click on a row of the item list remembers it as the row Delete File acts on.
    OnRowClick(m_pItemView, [this](int row) { m_nRememberedRow = row; });
    connect(addButton, &QPushButton::clicked, this, &CDefinePage::OnAdd);
    connect(deleteButton, &QPushButton::clicked, this, &CDefinePage::OnDeleteFile);
    connect(saveButton, &QPushButton::clicked, this, &CDefinePage::OnSave);
    OfferContextMenus();
}

void CDefinePage::OfferContextMenus()
{
    OnRowMenu(m_pSourceTree, [this](const QPoint& at) {
        QTreeWidgetItem* entry = m_pSourceTree->itemAt(at);
        // With no entry under the cursor, or one outside every folder item, rule is empty and only
        // Exclusions... is offered.
        const std::string rule = entry != nullptr ? RuleToLeaveOut(m_pSourceTree->GetItemFullPath(entry)) : "";
        QMenu menu(this);
        menu.setAccessibleName(QStringLiteral("Source tree"));
        // Offered only on an entry inside one of the profile's folder items, where a rule can name it.
        const QAction* leaveOut =
            rule.empty() ? nullptr : menu.addAction(QStringLiteral("&Leave this out"));
        const QAction* exclusions = menu.addAction(QStringLiteral("&Exclusions..."));
        // Acted on once the menu has gone, for the next clicks to reach a dialog it opens.
        const QAction* chosen = menu.exec(m_pSourceTree->viewport()->mapToGlobal(at));
        // leaveOut is null when it was not offered, and so is chosen when the menu is dismissed;
        // the null check keeps a dismissed menu from counting as Leave this out.
        if (chosen != nullptr && chosen == leaveOut)
            LeaveOut(rule);
        else if (chosen == exclusions)
            EditExclusions();
    });
    // The item list's menu has no Leave this out: its rows are whole items, not entries inside
    // one.
    OnRowMenu(m_pItemView, [this](const QPoint& at) {
        QMenu menu(this);
        menu.setAccessibleName(QStringLiteral("Backup Profile Definition"));
        const QAction* exclusions = menu.addAction(QStringLiteral("&Exclusions..."));
        if (menu.exec(m_pItemView->viewport()->mapToGlobal(at)) == exclusions)
            EditExclusions();
    });
}

QString CDefinePage::CountText() const
{
    // The same digits the band paints.
    return m_pCountBand->Text();
}

void CDefinePage::SaveProfileFile(int slot)
{
    ::SaveProfileFile(m_doc, slot, m_opened.Items());
}

void CDefinePage::OnSourceSelChanged()
{
    // Picking a source sets m_bSourcePicked, which AddItem needs, and clears the item list's
    // remembered click.
    m_pSourceField->setText(ToQt(m_pSourceTree->GetItemFullPath(m_pSourceTree->currentItem())));
    m_bSourcePicked = true;
    ForgetRowClick(m_pItemView);
}

void CDefinePage::OnDestSelChanged()
{
    // Unlike a source pick, a destination pick does not set m_bSourcePicked: a new destination
    // alone is not enough for another Add.
    m_pDestinationField->setText(ToQt(m_pDestinationTree->GetItemFullPath(m_pDestinationTree->currentItem())));
    ForgetRowClick(m_pItemView);
}

void CDefinePage::OnAdd()
{
    QTreeWidgetItem* source = m_pSourceTree->currentItem();
    QTreeWidgetItem* destination = m_pDestinationTree->currentItem();
    // Both trees need a current entry; without one, a plain box says so and nothing is added.
    if (source == nullptr || destination == nullptr) {
        m_messageBoxes.Show(kApplicationTitle, "No Item Selected...", MB_OK);
        return;
    }
    std::string from = m_pSourceTree->GetItemFullPath(source);
    // A path ending in a separator has an empty last component, so the separator is dropped and
    // the name is taken again. Example: "/data/photos/" gives "", then "/data/photos" gives
    // "photos".
    std::string name(LastPathComponent(from));
    if (name.empty() && !from.empty()) {
        from.pop_back();
        name = LastPathComponent(from);
    }
    const std::string folder = m_pDestinationTree->GetItemFullPath(destination);
    // "Drives" or a placeholder would give a bare name: a to path relative to wherever the program runs.
    if (folder.empty() && !from.empty()) {
        InfoBox("Click once on a folder or a drive in the \"Select Backup Folder destination\"\t\t\t\t  \n"
                "box to choose where the copy goes.");
        return;
    }
    // The destination path and the name are joined by plain concatenation, with no separator added
    // between them.
    AddItem(from, folder + name);
}

void CDefinePage::AddItem(const std::string& fromPath, const std::string& toPath)
{
    // Refusals come in order: no opened profile, then no fresh source pick or an empty path, then
    // a destination shared with an earlier item.
    if (RefuseWithoutOpenedProfile())
        return;
    // m_bSourcePicked is cleared after each add, so the same source cannot be added twice without
    // being picked again.
    if (!m_bSourcePicked || fromPath.empty() || toPath.empty()) {
        InfoBox(kPickASourceText);
        return;
    }
    // Two copies in one place, or one inside the other, would overwrite each other.
    if (const int shared = FindSharedDestination(m_opened.Items(), toPath); shared >= 0) {
        const CProfileItem& earlier = m_opened.Items()[static_cast<std::size_t>(shared)];
        InfoBox(SharedCopyHint(earlier));
        return;
    }
    // The item's kind is decided from the shape of fromPath alone.
    m_opened.Add({fromPath, toPath, IsFolderPath(fromPath) ? EItemKind::Folder : EItemKind::File});
    // A row chosen before moves to the new one, which Delete File would then take back.
    if (m_nRememberedRow >= 0)
        MoveRowClick(m_pItemView, static_cast<int>(m_opened.Items().size()) - 1);
    m_bSourcePicked = false;
    // repaint draws the new count at once, without waiting for the next paint cycle.
    m_pCountBand->repaint();
}

void CDefinePage::OnDeleteFile()
{
    // The row comes only from a click in the item list; a highlight that was never clicked does
    // not count.
    if (m_nRememberedRow < 0) {
        InfoBox(
            "No selection made in Backup Profile Definition.\t\t\t\t  \nClick once on the file to select it first.");
        return;
    }
    // Removes by index the row last clicked, then drops that click, so the next Delete File needs
    // a new click.
    m_opened.Remove(m_nRememberedRow);
    ForgetRowClick(m_pItemView);
    m_pCountBand->repaint();
}

void CDefinePage::OnSave()
{
    if (RefuseWithoutOpenedProfile())
        return;
    try {
        // SaveProfileFile throws on failure, so the progress display after it shows only after a
        // write that threw nothing.
        SaveProfileFile(m_opened.Slot());
    } catch (const CDataFileError& error) {
        m_doc.ReportDataFileError(error);
        return;
    }
    ShowSavingProgress(window());
}

bool CDefinePage::RefuseWithoutOpenedProfile()
{
    // Returns true when it refused, after telling the user; callers return at once.
    if (m_opened.Slot() >= 0)
        return false;
    InfoBox(kNoProfileText);
    return true;
}

void CDefinePage::InfoBox(const std::string& text)
{
    m_messageBoxes.Show("INFO BOX", text, MB_ICONINFORMATION);
}

void CDefinePage::EditExclusions()
{
    if (RefuseWithoutOpenedProfile())
        return;
    // The text is loaded before the dialog opens, so a load error stops here and no dialog is
    // shown.
    std::string text;
    try {
        text = LoadExclusionText(m_doc, m_opened.Slot());
    } catch (const CDataFileError& error) {
        m_doc.ReportDataFileError(error);
        return;
    }
    CExclusionsDlg dialog(m_doc, m_opened.Slot(), text, m_opened.Items(), m_messageBoxes, window());
    // exec makes the dialog modal; this call returns when it closes.
    dialog.exec();
}

std::string CDefinePage::RuleToLeaveOut(const std::string& path) const
{
    // Items are tried in order, and the first folder item whose root is a strict prefix of path
    // wins; file items are skipped.
    for (const CProfileItem& item : m_opened.Items()) {
        const std::string root = WithTrailingSeparator(item.strFrom);
        // The root gets a trailing separator so that a sibling sharing the prefix does not match:
        // with "/data" as an item, "/database/x" is not below it. A path equal to the root is not
        // longer, so the folder item itself is never offered.
        if (item.kind == EItemKind::Folder && path.size() > root.size() && path.starts_with(root)) {
            std::string relative = path.substr(root.size());
            const bool isFolder = EndsWithSeparator(relative);
            if (isFolder)
                relative.pop_back();
            // Example: item "/data" and path "/data/tmp/" give root "/data/" and relative "tmp/";
            // it ends in a separator, so the rule is made from "tmp" as a folder.
            return AnchoredRuleFor(relative, isFolder);
        }
    }
    return {};
}

void CDefinePage::LeaveOut(const std::string& rule)
{
    if (RefuseWithoutOpenedProfile())
        return;
    try {
        // The rules are read fresh from the file each time, not from any copy held by the page.
        std::vector<std::string> lines = RuleLinesOf(LoadExclusionText(m_doc, m_opened.Slot()));
        const bool added = AddRuleLine(&lines, rule);
        // Saves only when the rule was new, so choosing it twice leaves the file untouched.
        if (added)
            SaveExclusionText(m_doc, m_opened.Slot(), RulesTextOf(lines));
        // Said where the window says what it did: a menu closing gives no other sign that it worked.
        const QString said = added ? QStringLiteral("The profile now leaves out %1.").arg(ToQt(rule))
                                   : QStringLiteral("The profile already leaves out %1.").arg(ToQt(rule));
        // Sent synchronously to the top-level window as a status tip, like those the menus
        // themselves send.
        QStatusTipEvent tip(said);
        QCoreApplication::sendEvent(window(), &tip);
    } catch (const CDataFileError& error) {
        // Load and save errors both end here, and then no status tip is sent.
        m_doc.ReportDataFileError(error);
    }
}
