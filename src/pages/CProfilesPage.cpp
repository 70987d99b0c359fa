/*
 * Runs the Profiles tab: a list of the document's named slots in creation order, each row carrying
 * its slot's exact name bytes, with New, Select and Delete acting on it. A row click sets
 * m_nRememberedRow, which Select and Delete read. Opening and closing a profile go through
 * COpenedProfile and then update the Backup page, reached through SetLinks, which has to be called
 * before any button is used. Unsaved changes of the opened profile are offered for saving through
 * the Define page before New or Select replace it.
 */
#include "pages/CProfilesPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "controls/CPictureLabel.h"
#include "qtbase/CDialogUnits.h"
#include "qtbase/QtText.h"
#include "qtbase/FullTextToolTip.h"
#include "pages/CBackupPage.h"
#include "pages/CDefinePage.h"
#include "pages/CItemListModel.h"
#include "pages/CNewProfileDlg.h"
#include "pages/COpenedProfile.h"
#include "qtbase/CyanBand.h"
#include "pages/RowClick.h"
#include "platform/CMessageBoxService.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/FormatDateTime.h"
#include "store/ProfileFile.h"
#include "store/ProfileRules.h"
#include "store/ProfileOrder.h"

#include <algorithm>

namespace {

// A row keeps the name it was inserted with as bytes; the text shown may not hold them all.
constexpr int kNameRole = Qt::UserRole;

} // namespace

CProfilesPage::CProfilesPage(CZephyrcaskDoc& doc, COpenedProfile& opened, CMessageBoxService& messageBoxes,
                             const CDialogUnits& units, QWidget* parent)
    : CPage(QStringLiteral("Profiles"), 258, 207, doc, opened, messageBoxes, units, parent),
      m_pList(new QTreeWidget(this)), m_pOpenedProfile(new QLineEdit(this)), m_titleBand(units.MapRect(135, 0, 100, 14))
{
    // The page starts by closing any profile in the document, so no slot counts as opened until
    // Select.
    m_opened.Close();
    auto* picture = new CPictureLabel(QStringLiteral("135"), this);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Place(picture, 0, 0, 111, 194);
    Place(m_pList, 113, 17, 142, 116);
    Place(new QGroupBox(QStringLiteral("Opened profile"), this), 113, 137, 142, 35);
    Place(m_pOpenedProfile, 135, 150, 100, 14);
    auto* deleteButton = new QPushButton(QStringLiteral("&Delete"), this);
    Place(deleteButton, 116, 180, 39, 14);
    auto* selectButton = new QPushButton(QStringLiteral("&Select"), this);
    Place(selectButton, 167, 180, 39, 14);
    auto* newButton = new QPushButton(QStringLiteral("&New"), this);
    Place(newButton, 218, 180, 39, 14);

    m_pList->setObjectName(QStringLiteral("profileList"));
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({QStringLiteral("Date/Time"), QStringLiteral("Name")});
    // Both columns share the list's width equally after 3 pixels are taken off: a list 213 pixels
    // wide gets two columns of 105.
    const int columnWidth = (m_pList->width() - 3) / 2;
    m_pList->setColumnWidth(0, columnWidth);
    m_pList->setColumnWidth(1, columnWidth);
    m_pOpenedProfile->setObjectName(QStringLiteral("openedProfile"));
    m_pOpenedProfile->setReadOnly(true);
    ShowFullTextWhenCut(m_pOpenedProfile);
    ShowFullTextWhenCut(m_pList);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    selectButton->setObjectName(QStringLiteral("selectButton"));
    newButton->setObjectName(QStringLiteral("newButton"));

    // The band painted above the list is its title, and the group box around the field its label.
    picture->setAccessibleName(QStringLiteral("Zephyrcask"));
    m_pList->setAccessibleName(QStringLiteral("Current Backup Profiles"));
    m_pList->setAccessibleDescription(QStringLiteral("The profiles by creation time. Select and Delete act on the "
                                                     "highlighted row"));
    m_pOpenedProfile->setAccessibleName(QStringLiteral("Opened profile"));
    deleteButton->setAccessibleDescription(QStringLiteral("Deletes the highlighted profile, after a question"));
    selectButton->setAccessibleDescription(QStringLiteral("Opens the highlighted profile"));
    newButton->setAccessibleDescription(QStringLiteral("Makes a new profile"));

    // A click stores the row for Select and Delete; highlighting alone does nothing.
    OnRowClick(m_pList, [this](int row) { m_nRememberedRow = row; });
    connect(newButton, &QPushButton::clicked, this, &CProfilesPage::OnNew);
    connect(selectButton, &QPushButton::clicked, this, &CProfilesPage::OnSelect);
    connect(deleteButton, &QPushButton::clicked, this, &CProfilesPage::OnDelete);
}

void CProfilesPage::SetLinks(CDefinePage* definePage, CBackupPage* backupPage)
{
    m_pDefinePage = definePage;
    m_pBackupPage = backupPage;
}

void CProfilesPage::RefillProfileList()
{
    // Slots are inserted one at a time in creation order, so each lands at the end of the list.
    m_pList->clear();
    for (const int slot : ProfilesInCreationOrder(m_doc))
        InsertProfileRow(slot);
}

void CProfilesPage::InsertProfileRow(int slot)
{
    // The rows follow the one order the command-line tool lists the profiles in, whatever their names.
    const std::vector<int> order = ProfilesInCreationOrder(m_doc);
    // The slot's place in creation order, capped by the rows already present so the insert index
    // stays valid: with order 4, 1, 7 and one row shown, slot 7 has place 2 and goes in at row 1.
    // A slot missing from the order gets the order's length and so goes last.
    const auto place = std::find(order.begin(), order.end(), slot) - order.begin();
    const int row = std::min(static_cast<int>(place), m_pList->topLevelItemCount());
    const std::string created =
        FormatDateTime(m_doc.m_nCreatedMonth[slot], m_doc.m_nCreatedDay[slot], m_doc.m_nCreatedYear[slot],
                       m_doc.m_nCreatedHour[slot], m_doc.m_nCreatedMinute[slot], m_doc.m_nCreatedSecond[slot]);
    auto* item = new QTreeWidgetItem({ToQt(created), ToQt(m_doc.m_strProfileName[slot])});
    // The name is kept as raw bytes on column 1 so SlotNamed can compare it exactly with the
    // document's std::string, whatever the shown text became through the conversion to Qt.
    item->setData(1, kNameRole, QByteArray::fromStdString(m_doc.m_strProfileName[slot]));
    m_pList->insertTopLevelItem(row, item);
}

void CProfilesPage::OnNew()
{
    // If a wanted save fails, no new profile is made.
    if (!OfferToSave("Changes were made to the currently opened\t\t\t\t\nBackup Profile and not saved ?\t\t\t\t \n\n"
                     "Save the changes ?"))
        return;
    CNewProfileDlg dialog(m_doc.Clock(), m_messageBoxes, m_units, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An empty name matches only an unnamed slot, so this finds the lowest free one.
    const int slot = SlotNamed({}, -1);
    if (slot < 0) {
        m_messageBoxes.Show("INFO BOX", kProfilesFullText, MB_ICONEXCLAMATION);
        return;
    }
    // The slot is named and listed before its empty file is written; if writing fails, the error
    // is reported and the return skips closing the opened profile.
    m_doc.NameSlot(slot, dialog.Name(), dialog.Created());
    InsertProfileRow(slot);
    try {
        CreateEmptyProfileFile(m_doc, slot);
    } catch (const CDataFileError& error) {
        m_doc.ReportDataFileError(error);
        return;
    }
    // The new profile is not opened: the click is forgotten and whatever was open is closed,
    // leaving the user to select it.
    ForgetRowClick(m_pList);
    CloseOpenedProfile();
}

void CProfilesPage::OnSelect()
{
    // Unsaved changes of the opened profile are dealt with before another loads over them; a
    // failed save stops the select.
    if (!OfferToSave(
            "Changes were made to the currently opened\t\t\t\t      \nBackup Profile and not saved ?\t\t\t\t      \n\n"
            "Save the changes ?"))
        return;
    if (m_nRememberedRow < 0) {
        NoSelectionMessage();
        return;
    }
    // The row's stored bytes find the slot by exact name; a name cleared since the row was listed
    // finds none and leads to the error box below.
    const int slot = SlotNamed(m_pList->topLevelItem(m_nRememberedRow)->data(1, kNameRole).toByteArray(), -1);
    if (slot >= 0) {
        LoadProfileFile(slot);
        m_pOpenedProfile->setText(ToQt(m_doc.m_strProfileName[slot]));
        // The Backup page goes back to Ready with an empty bar, gets the name and comment, is
        // repainted, and then SyncLogPage is called.
        m_pBackupPage->SetStatus(kStatusReady, false);
        m_pBackupPage->ResetProgress();
        m_pBackupPage->SetProfileTexts(m_doc.m_strProfileName[slot], m_doc.m_strComment[slot]);
        m_pBackupPage->RefreshStatus();
        m_pBackupPage->SyncLogPage();
    } else {
        m_messageBoxes.Show("ERROR 7366", "Could not find selected Profile", MB_ICONEXCLAMATION);
        m_pOpenedProfile->clear();
    }
    // Loading just replaced the items, so the profile starts with no unsaved changes; this also
    // runs when no slot was found.
    m_opened.ForgetChanges();
}

void CProfilesPage::OnDelete()
{
    if (m_nRememberedRow < 0) {
        NoSelectionMessage();
        return;
    }
    const QByteArray name = m_pList->topLevelItem(m_nRememberedRow)->data(1, kNameRole).toByteArray();
    // The question shows the row's stored name bytes as they are.
    const std::string question = "You have selected " + name.toStdString() +
                                 " Profile for deletion.\t\t\t\t\t\t\t  \nAre you sure you want to delete this profile ?";
    if (m_messageBoxes.Show("Verify deletion", question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (const int slot = SlotNamed(name, -1); slot >= 0) {
            // Clearing the name frees the slot: SlotNamed with an empty name will hand it out
            // again.
            m_doc.m_strProfileName[slot].clear();
            m_pOpenedProfile->clear();
            // The opened profile is gone: nothing is opened any more.
            if (slot == m_doc.m_nOpenedProfile)
                CloseOpenedProfile();
        }
        // The row is removed once Yes is given, even when no slot had the name any more.
        delete m_pList->takeTopLevelItem(m_nRememberedRow);
    }
    // Whatever the answer, the next Select or Delete wants a row chosen anew; the list highlights none.
    ForgetRowClick(m_pList);
}

bool CProfilesPage::OfferToSave(const char* question)
{
    const int slot = m_doc.m_nOpenedProfile;
    // Nothing to save gives true at once: no changes, or no valid opened slot.
    if (!m_doc.m_bProfileModified || slot < 0 || slot >= kProfileSlotCount)
        return true;
    // Answering No also returns true, so the caller goes on without saving.
    if (m_messageBoxes.Show("Changes not saved!", question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    try {
        // The Define page writes the file; only a failed save returns false.
        m_pDefinePage->SaveProfileFile(slot);
    } catch (const CDataFileError& error) {
        m_doc.ReportDataFileError(error);
        return false;
    }
    return true;
}

void CProfilesPage::LoadProfileFile(int slot)
{
    // The three lists get this profile's own rows only: none when its file cannot be opened, and the
    // rows before the cut when it is cut short, never what another profile left in them.
    std::vector<CProfileItem> items;
    // The leading :: on the call reaches the free function that this member's own name would
    // otherwise hide; the slot is opened even after an error has been reported.
    try {
        ::LoadProfileFile(m_doc, slot, items);
    } catch (const CDataFileError& error) {
        m_doc.ReportDataFileError(error);
    }
    m_opened.Open(slot, std::move(items));
}

void CProfilesPage::CloseOpenedProfile()
{
    // The document's flags and the lists are cleared first, then the Backup page is set back to
    // Waiting with no texts and repainted.
    m_pOpenedProfile->clear();
    m_opened.Close();
    m_pBackupPage->ResetProgress();
    m_pBackupPage->SetStatus(kStatusWaiting, false);
    m_pBackupPage->SetProfileTexts({}, {});
    m_pBackupPage->RefreshStatus();
    m_pBackupPage->SyncLogPage();
}

int CProfilesPage::SlotNamed(const QByteArray& name, int except) const
{
    const std::string wanted = name.toStdString();
    // A linear scan from slot 0, so the lowest matching slot wins; an except of -1 skips none.
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        if (slot != except && m_doc.m_strProfileName[slot] == wanted)
            return slot;
    }
    return -1;
}

void CProfilesPage::NoSelectionMessage()
{
    m_messageBoxes.Show(
        "INFO BOX",
        "No selection made in Current Backup Profiles.\t\t\t\t  \nClick once on the profile to select it first.",
        MB_ICONINFORMATION);
}

void CProfilesPage::paintEvent(QPaintEvent* event)
{
    // The base paints first so that the band drawn over m_titleBand, mapped from dialog units in
    // the constructor, stays on top.
    CPage::paintEvent(event);
    QPainter painter(this);
    PaintCyanBand(painter, m_titleBand, QStringLiteral("Current Backup Profiles"), 14, Qt::AlignHCenter);
}
