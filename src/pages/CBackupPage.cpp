/*
 * The Backup tab's widgets and their wiring. The constructor places the name and comments fields,
 * the status, the progress bar, the picture button and the item list, then connects them. What the
 * user types goes through OnUserEdit into the page's own copies, m_strName and m_strComments, and
 * into the document's name and comment for the opened slot. Those copies reach the fields only
 * through PushTexts, which SetProfileTexts feeds. The button runs the opened profile's items as a
 * backup through CItemRun, and SyncLogPage and AppendLogRecord hand status, name and records to
 * the Log / Restore page, so SetLogPage must have been called first.
 */
#include "pages/CBackupPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeView>

#include "qtbase/QtText.h"
#include "controls/CFlatBitmapButton.h"
#include "qtbase/FullTextToolTip.h"
#include "engine/CItemRun.h"
#include "engine/ProfileExclusions.h"
#include "pages/CItemListModel.h"
#include "pages/CLogRestorePage.h"
#include "pages/COpenedProfile.h"
#include "pages/CStatusArea.h"
#include "pages/ReportList.h"
#include "platform/CMessageBoxService.h"
#include "store/CZephyrcaskDoc.h"
#include "store/ProfileRules.h"
#include "store/Settings.h"

CBackupPage::CBackupPage(CZephyrcaskDoc& doc, COpenedProfile& opened, CMessageBoxService& messageBoxes,
                         const CDialogUnits& units, QWidget* parent)
    : CRunPage(QStringLiteral("Backup"), QStringLiteral("Finished"), doc, opened, messageBoxes, units, parent),
      m_pItems(new CItemListModel(opened, CItemListModel::ERows::Items, this)), m_pItemView(new QTreeView(this)),
      m_pName(new QLineEdit(this)), m_pComments(new QLineEdit(this)), m_pButton(new CFlatBitmapButton(this))
{
    auto* nameLabel = new QLabel(QStringLiteral("Profile name:"), this);
    Place(nameLabel, 41, 3, 42, 8);
    Place(m_pName, 23, 15, 81, 14);
    auto* statusLabel = new QLabel(QStringLiteral("Status"), this);
    Place(statusLabel, 49, 33, 21, 8);
    Place(m_pStatusArea, 23, 44, 81, 14);
    // The group boxes are only frames drawn around the controls placed after them; every control's
    // parent is the page itself, not its box.
    Place(new QGroupBox(QStringLiteral("Comments"), this), 0, 62, 129, 51);
    Place(m_pComments, 6, 73, 115, 35);
    Place(new QGroupBox(this), 134, 4, 124, 109);
    Place(m_pProgress, 148, 15, 92, 14);
    Place(m_pButton, 152, 49, 85, 48);
    Place(new QGroupBox(QStringLiteral("Current Profile Definition"), this), 1, 117, 255, 89);
    Place(m_pItemView, 5, 127, 248, 77);

    m_pName->setObjectName(QStringLiteral("profileName"));
    ShowFullTextWhenCut(m_pName);
    ShowFullTextWhenCut(m_pComments);
    m_pComments->setObjectName(QStringLiteral("comments"));
    m_pButton->setObjectName(QStringLiteral("backupButton"));
    m_pButton->LoadBitmaps(153, 156, 156);
    m_pItemView->setObjectName(QStringLiteral("currentProfileDefinition"));
    SetUpReportList(m_pItemView, m_pItems, m_pItemView->width(), {0.1, 0.45, 0.45});

    // What a screen reader says of each control: a label's buddy is named by it, the rest by their group
    // box or their picture's words.
    nameLabel->setBuddy(m_pName);
    statusLabel->setBuddy(m_pStatusArea);
    m_pStatusArea->setAccessibleDescription(QStringLiteral("Status of the backup"));
    m_pComments->setAccessibleName(QStringLiteral("Comments"));
    m_pProgress->setAccessibleName(QStringLiteral("Backup progress"));
    m_pButton->setAccessibleName(QStringLiteral("Backup Now!"));
    m_pButton->setAccessibleDescription(QStringLiteral("Backs up the opened profile: copies each item to its to path"));
    m_pItemView->setAccessibleName(QStringLiteral("Current Profile Definition"));

    // textEdited comes from the user's own typing only, never from PushTexts.
    connect(m_pName, &QLineEdit::textEdited, this, [this] { OnUserEdit(true); });
    connect(m_pName, &QLineEdit::editingFinished, this, &CBackupPage::OnNameFinished);
    connect(m_pComments, &QLineEdit::textEdited, this, [this] { OnUserEdit(false); });
    connect(m_pButton, &QAbstractButton::clicked, this, &CBackupPage::OnBackup);
}

// Only stores the texts as QStrings; the fields show them when PushTexts next runs.
void CBackupPage::SetProfileTexts(const std::string& name, const std::string& comment)
{
    m_strName = ToQt(name);
    m_strComments = ToQt(comment);
}

// Overrides the base page's hook and replaces whatever the fields show with the stored texts.
void CBackupPage::PushTexts()
{
    m_pName->setText(m_strName);
    m_pComments->setText(m_strComments);
}

// Example: the user clears the name field. m_strName keeps its last nonblank value, and because
// nameEdited is true, that old name is written back to the slot, so the document's name never goes
// blank.
void CBackupPage::OnUserEdit(bool nameEdited)
{
    // A blank name is never taken: it would free the opened slot for the next New, which would then
    // write an empty definition over this profile's items.
    if (!IsBlankName(FromQt(m_pName->text())))
        m_strName = m_pName->text();
    // Comments are taken as typed, even when blank.
    m_strComments = m_pComments->text();
    // With no profile opened (slot below zero) only the page's own copies change.
    const int slot = m_opened.Slot();
    if (slot < 0)
        return;
    // Only the field the user typed in is written to the document; the other array keeps its value
    // for this slot.
    if (nameEdited)
        m_doc.m_strProfileName[slot] = FromQt(m_strName);
    else
        m_doc.m_strComment[slot] = FromQt(m_strComments);
}

void CBackupPage::OnNameFinished()
{
    // Acts only when a profile is opened and the field was left blank; otherwise leaving the field
    // needs nothing.
    if (m_opened.Slot() < 0 || !IsBlankName(FromQt(m_pName->text())))
        return;
    // The field goes back first, so the box taking the focus finds nothing more to finish.
    m_pName->setText(m_strName);
    m_messageBoxes.Show("INFO BOX", kNameNeededText, MB_ICONINFORMATION);
}

void CBackupPage::SyncLogPage()
{
    m_pLogPage->SetProfileName(m_strName);
    // GetStatusIndex comes from the run page, so the Log / Restore page shows the same status as
    // this one.
    m_pLogPage->SetStatus(GetStatusIndex(), true);
}

void CBackupPage::OnBackup()
{
    CExclusionRules rules;
    // If the profile's exclusion rules cannot be loaded, no backup runs.
    if (!LoadProfileExclusions(m_doc, m_doc.m_nOpenedProfile, &rules))
        return;
    // rules lives on this call's stack and the run is given its address, so RunBackup must finish
    // before this call returns.
    CItemRun run(*this, m_doc, m_opened.Items());
    // Whether the run keeps earlier versions follows the document's setting at the moment the
    // button is pressed.
    run.SetKeepVersions(BackupVersionKeeping(m_doc));
    run.SetAskAboutMachines(true);
    run.SetExclusions(&rules);
    run.RunBackup();
    // Versions removed for room are not a failure, but the person counted on them.
    for (const CDroppedVersions& dropped : run.Summary().droppedVersions)
        m_messageBoxes.Show("Versions removed", DroppedVersionsText(dropped), MB_ICONINFORMATION);
}

void CBackupPage::AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures)
{
    // Dereferences m_pLogPage without a check, so SetLogPage must come before any run.
    m_pLogPage->AppendLogRecord(kind, failures);
}
